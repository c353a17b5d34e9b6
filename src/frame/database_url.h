// A connection string taken apart: engine://user:password@host:port/name?option=value, or
// odbc:DSN=name;UID=user;PWD=password?option=value
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "driver.h"

namespace korvane {

struct DatabaseUrl {
  Dialect dialect = Dialect::kSqlite;
  std::string user;
  std::string password;
  std::string host;
  int32_t port = 0;  ///< 0 is the engine's own
  std::string name;  ///< the file of an SQLite database, the name of any other
  /// What ODBC is asked to connect to. The engine behind it tells its dialect then, and of all the
  /// others only the password, for the faults, and the options are set.
  std::string odbc;
  std::map<std::string, std::string> options;

  /// Throws DatabaseError, without the URL in its text.
  static DatabaseUrl Parse(const std::string& url);

  bool MonthFirst() const { return Option("dates") == "month-first"; }
  /// How long to wait for somebody else's lock, in milliseconds.
  int32_t BusyTimeout() const;
  std::string Option(const std::string& option) const;
  /// The text with every occurrence of the password blotted out.
  std::string WithoutPassword(std::string text) const;
};

}  // namespace korvane
