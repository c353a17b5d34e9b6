#include "frame/database_values.h"

#include <gtest/gtest.h>

#include "frame/database_url.h"
#include "frame/sql_text.h"

namespace korvane {
namespace {

TEST(DoubleQuotes, TurnsLOraIntoLOraWithTwo) { EXPECT_EQ(DoubleQuotes("l'ora"), "l''ora"); }
TEST(DoubleQuotes, TurnsTwoQuotesIntoFour) { EXPECT_EQ(DoubleQuotes("''"), "''''"); }
TEST(DoubleQuotes, LeavesTheEmptyTextEmpty) { EXPECT_EQ(DoubleQuotes(""), ""); }
TEST(DoubleQuotes, LeavesATextWithoutQuotesAsItIs) { EXPECT_EQ(DoubleQuotes("a\\\"b"), "a\\\"b"); }

TEST(StoredDate, IsInTheOrderOfTime) {
  EXPECT_EQ(StoredDate("5/3/2002 9:5:7", false), "2002-03-05 09:05:07");
  EXPECT_EQ(StoredDate("5/3/2002 9:5:7", true), "2002-05-03 09:05:07");
  EXPECT_EQ(StoredDate("  05/03/2002  ", false), "2002-03-05 00:00:00");
  EXPECT_EQ(StoredDate("01/01/0001 00:00:00", false), "0001-01-01 00:00:00");
}

TEST(StoredDate, KnowsTheLeapYears) {
  EXPECT_TRUE(StoredDate("29/02/2000", false));
  EXPECT_TRUE(StoredDate("29/02/2004", false));
  EXPECT_FALSE(StoredDate("29/02/1900", false));
  EXPECT_FALSE(StoredDate("29/02/2001", false));
  EXPECT_FALSE(StoredDate("31/04/2001", false));
}

TEST(StoredDate, RefusesEveryPrefixOfADateThatIsNone) {
  const std::string date = "05/03/2002 09:05:07";
  for (size_t length = 0; length < 9; ++length) {
    EXPECT_FALSE(StoredDate(date.substr(0, length), false)) << length;
  }
}

TEST(DateText, IsPaddedAndInTheOrderOfTheConnection) {
  EXPECT_EQ(DateText("2002-03-05 09:05:07", false), "05/03/2002 09:05:07");
  EXPECT_EQ(DateText("2002-03-05 09:05:07", true), "03/05/2002 09:05:07");
  EXPECT_EQ(DateText("2002-03-05", false), "05/03/2002 00:00:00");
  EXPECT_EQ(DateText("2002-03-05 09:05:07.123+01", false), "05/03/2002 09:05:07");
  EXPECT_EQ(DateText("", false), "");
  EXPECT_EQ(DateText("yesterday", false), "yesterday");
}

TEST(DateText, ComesBackFromEveryDayOfFourCenturies) {
  for (int year = 1801; year <= 2201; year += 4) {
    for (int month = 1; month <= 12; ++month) {
      const std::string date = "28/" + std::string(month < 10 ? "0" : "") + std::to_string(month) +
                               "/" + std::to_string(year) + " 23:59:59";
      EXPECT_EQ(DateText(*StoredDate(date, false), false), date);
    }
  }
}

TEST(StorableText, HoldsNoNulAndNoIllFormedCharacterAndHasALimit) {
  EXPECT_EQ(StorableText(std::string_view("a\0b", 3)), "a b");
  EXPECT_EQ(StorableText("Citt\xE0"), "Citt\xC3\xA0");
  EXPECT_EQ(StorableText("Citt\xC3\xA0"), "Citt\xC3\xA0");
  for (size_t extra = 0; extra < 5; ++extra) {
    // Four bytes a character, laid over the limit in every way.
    std::string text(extra, 'x');
    while (text.size() < kLongestText + 8) text += "\xF0\x9F\x93\xA7";
    const std::string stored = StorableText(text);
    EXPECT_LE(stored.size(), kLongestText);
    EXPECT_GT(stored.size(), kLongestText - 4);
    EXPECT_EQ(stored, StorableText(stored));
    EXPECT_TRUE(text.starts_with(stored));
  }
  // Bytes that grow when they become characters.
  EXPECT_LE(StorableText(std::string(kLongestText, '\xE0')).size(), kLongestText);
}

DatabaseUrl Parse(const std::string& url) { return DatabaseUrl::Parse(url); }

TEST(DatabaseUrl, NamesAFile) {
  EXPECT_EQ(Parse("sqlite:///var/mail.db").name, "/var/mail.db");
  EXPECT_EQ(Parse("sqlite://mail.db").name, "mail.db");
  EXPECT_EQ(Parse("sqlite:mail.db").name, "mail.db");
  EXPECT_EQ(Parse("sqlite:///a%20b%25.db?dates=month-first").name, "/a b%.db");
  EXPECT_EQ(Parse("sqlite:///100%.db").name, "/100%.db");
}

TEST(DatabaseUrl, NamesAServer) {
  const DatabaseUrl url = Parse(
      "postgresql://ada:l%27ora%40%2F@db.example.com:5433/mail?timeout=50&sslmode=verify-full");
  EXPECT_EQ(url.dialect, Dialect::kPostgresql);
  EXPECT_EQ(url.user, "ada");
  EXPECT_EQ(url.password, "l'ora@/");
  EXPECT_EQ(url.host, "db.example.com");
  EXPECT_EQ(url.port, 5433);
  EXPECT_EQ(url.name, "mail");
  EXPECT_EQ(url.BusyTimeout(), 50);
  EXPECT_EQ(url.Option("sslmode"), "verify-full");
  EXPECT_EQ(Parse("mysql://root@[::1]:3307/mail").host, "::1");
  EXPECT_EQ(Parse("mysql://root@[::1]:3307/mail").port, 3307);
  EXPECT_EQ(Parse("mariadb:///mail").dialect, Dialect::kMariadb);
}

TEST(DatabaseUrl, NamesSeveralServersInTheirOrder) {
  const DatabaseUrl url = Parse("mysql://ada:a,b@one:3307,[::1]:3308,three/mail?timeout=50");
  EXPECT_EQ(url.password, "a,b");
  ASSERT_EQ(url.servers.size(), 3U);
  EXPECT_EQ(url.host, "one");
  EXPECT_EQ(url.port, 3307);
  EXPECT_EQ(url.AtServer(1).host, "::1");
  EXPECT_EQ(url.AtServer(1).port, 3308);
  EXPECT_EQ(url.AtServer(2).host, "three");
  EXPECT_EQ(url.AtServer(2).port, 0);
  EXPECT_EQ(url.AtServer(2).servers.size(), 1U);
  EXPECT_LT(url.AtServer(2).ConnectSeconds(), Parse("mysql://one/mail").ConnectSeconds());
}

TEST(DatabaseUrl, NamesAnOdbcSourceAsItIsAndTheOptionsBehindAQuestionMark) {
  const DatabaseUrl url =
      Parse("odbc:Driver={Some; driver};UID=ada;PWD={l'or?a}};};X=1?dates=month-first&timeout=5");
  EXPECT_EQ(url.odbc, "Driver={Some; driver};UID=ada;PWD={l'or?a}};};X=1");
  EXPECT_EQ(url.password, "l'or?a};");
  EXPECT_TRUE(url.MonthFirst());
  EXPECT_EQ(url.BusyTimeout(), 5);
  EXPECT_EQ(Parse("odbc:DSN=mail").odbc, "DSN=mail");
  EXPECT_EQ(Parse("odbc:dsn = mail ; password = secret ;").password, "secret");
  EXPECT_EQ(Parse("sqlite:a").odbc, "");
}

TEST(DatabaseUrl, DatesAreDayFirstUnlessItSaysOtherwise) {
  EXPECT_FALSE(Parse("sqlite:a").MonthFirst());
  EXPECT_FALSE(Parse("sqlite:a?dates=day-first").MonthFirst());
  EXPECT_TRUE(Parse("sqlite:a?x&dates=month-first").MonthFirst());
}

TEST(DatabaseUrl, WhatCannotBeUnderstoodIsRefusedWithoutBeingRepeated) {
  for (const char* url : {"",
                          "mail.db",
                          "sqlite:",
                          "sqlite://",
                          "oracle://ada:secret@x/y",
                          "postgresql:x",
                          "postgresql://ada:secret@host",
                          "postgresql://ada:secret@host/",
                          "mysql://ada:secret@host:x/y",
                          "mysql://ada:secret@host:99999/y",
                          "mysql://ada:secret@[::1/y",
                          "mysql://ada:secret@[::1]x/y",
                          "mysql://ada:secret@one,/y",
                          "mysql://ada:secret@,two/y",
                          "mysql://ada:secret@one,two:x/y",
                          "sqlite:a?dates=secret",
                          "sqlite:a?timeout=secret",
                          "sqlite:a%00b",
                          "odbc:",
                          "odbc:;;",
                          "odbc:secret",
                          "odbc:PWD={secret",
                          "odbc:PWD={secret}x",
                          "odbc:PWD=secret;x",
                          "odbc:DSN=a?timeout=secret",
                          "postgresql://secret%00@h/n"}) {
    try {
      Parse(url);
      ADD_FAILURE() << url;
    } catch (const DatabaseError& fault) {
      EXPECT_EQ(std::string(fault.what()).find("secret"), std::string::npos) << fault.what();
    }
  }
}

TEST(DatabaseUrl, APasswordIsBlottedOutOfTexts) {
  EXPECT_EQ(Parse("mysql://a:hunter2@h/n").WithoutPassword("x hunter2 hunter2"), "x *** ***");
  EXPECT_EQ(Parse("mysql://a@h/n").WithoutPassword("x"), "x");
}

TEST(DatabaseUrl, AServerThatIsNotThereIsAnErrorWithoutThePassword) {
  // Port 1 on the local machine refuses.
  for (const char* url :
       {"postgresql://ada:hunter2@127.0.0.1:1/mail", "mysql://ada:hunter2@127.0.0.1:1/mail"}) {
    try {
      OpenDatabase(url);
      ADD_FAILURE() << url;
    } catch (const DatabaseError& fault) {
      EXPECT_EQ(fault.kind(), DatabaseError::Kind::kOther);
      EXPECT_EQ(std::string(fault.what()).find("hunter2"), std::string::npos) << fault.what();
    }
  }
}

}  // namespace
}  // namespace korvane
