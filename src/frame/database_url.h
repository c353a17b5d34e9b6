// A connection string taken apart: engine://user:password@host:port,host:port/name?option=value, or
// odbc:DSN=name;UID=user;PWD=password?option=value
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "driver.h"

namespace korvane {

struct DatabaseUrl {
  struct Server {
    std::string host;
    int32_t port = 0;
  };
  Dialect dialect = Dialect::kSqlite;
  std::string user;
  std::string password;
  std::string host;
  int32_t port = 0;  ///< 0 is the engine's own
  /// All servers in their order of preference; host and port are those of the first.
  std::vector<Server> servers;
  bool among_several = false;  ///< another server may do where this one does not
  std::string name;            ///< the file of an SQLite database, the name of any other
  /// What ODBC is asked to connect to. The engine behind it tells its dialect then, and of all the
  /// others only the password, for the faults, and the options are set.
  std::string odbc;
  std::map<std::string, std::string> options;
  /// After how long a server that does not answer counts as lost; 0 is never. Where nothing would
  /// be asked again it stays so: what makes a schema may take its time.
  int32_t answer_seconds = 0;

  /// Throws DatabaseError, without the URL in its text.
  static DatabaseUrl Parse(const std::string& url);

  /// The same with one server only.
  DatabaseUrl AtServer(size_t index) const;
  /// How long to wait for a server to answer at all.
  int32_t ConnectSeconds() const { return among_several ? 3 : 10; }

  bool MonthFirst() const { return Option("dates") == "month-first"; }
  /// How long to wait for somebody else's lock, in milliseconds.
  int32_t BusyTimeout() const;
  /// What answer_seconds is where another server can be asked, or the string says.
  int32_t AnswerSeconds() const;
  std::string Option(const std::string& option) const;
  /// The text with every occurrence of the password blotted out.
  std::string WithoutPassword(std::string text) const;
};

}  // namespace korvane
