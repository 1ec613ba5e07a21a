#pragma once

#include <QString>

namespace korvada {

// The values of one cell format string
// "ROWSTART r1 ROWEND r2 COLSTART c1 COLEND c2 FONT name SIZE s COLOR c ALIGN a POSITION p".
struct CellFormat
{
    int rowStart = 0;
    int rowEnd = 0;
    int colStart = 0;
    int colEnd = 0;
    QString font;
    double size = 0;  // points
    int color = 0;    // 0x00BBGGRR
    int align = 0;    // 0 left, 1 right, 2 centred; others print no text
    double position = 0; // extra left inset, twips

    bool contains(int row, int col) const
    {
        return row >= rowStart && row <= rowEnd && col >= colStart && col <= colEnd;
    }

    // Reads `text` into `format` value by value. Each keyword is found by its
    // first occurrence and a value runs to the next keyword; when a keyword is
    // missing or out of order a value would have a negative length: parsing
    // stops there, the values read so far are kept, the rest keep what they
    // held, and false is returned.
    static bool parse(const QString &text, CellFormat &format);
};

} // namespace korvada
