#pragma once

#include <korvada/Connection.h>

namespace korvada {

class SqlDialect;

// What the library's own code reads from a Connection beyond what a host sees.
class ConnectionAccess
{
public:
    static const SqlDialect &dialect(const Connection &connection);
};

// The dialect the connection's statements are written in.
inline const SqlDialect &dialectOf(const Connection &connection)
{
    return ConnectionAccess::dialect(connection);
}

} // namespace korvada
