#pragma once

// What libkorvada exports: the library is built with hidden visibility, so a
// class a host may use is marked KORVADA_EXPORT and everything else stays
// inside the library.
#if defined(__GNUC__)
#define KORVADA_EXPORT __attribute__((visibility("default")))
#else
#define KORVADA_EXPORT
#endif

// A nested part of an exported class that only the library itself uses.
#if defined(__GNUC__)
#define KORVADA_NO_EXPORT __attribute__((visibility("hidden")))
#else
#define KORVADA_NO_EXPORT
#endif
