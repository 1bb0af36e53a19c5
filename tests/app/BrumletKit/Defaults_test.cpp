// Stored preferences: registered defaults, the changed signal, and what
// survives a restart of the INI file (hand edits included).
#include "BrumletKit/Defaults.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/app/BrumletKit/QtPrinting.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using BrumletKit::Defaults;

// gtest builds a new fixture for each test, so every test has its own folder and no stored value
// carries over. The INI file does not exist until a test or a store writes it.
class DefaultsTest : public testing::Test {
 protected:
  QString file() const { return QString::fromStdString((dir_ / "BrumletBar.ini").string()); }
  brumlet_test::TempDir dir_;
};

// The store in memory and the one on file go through the same steps, so code tested against the
// first can expect the same answers and signals from the second.
TEST_F(DefaultsTest, RegisteredDefaultUntilSetAndOneSignalPerChange) {
  std::unique_ptr<Defaults> both[] = {Defaults::inMemory(), Defaults::atFile(file())};
  for (auto& defaults : both) {
    QStringList changes;
    QObject::connect(defaults.get(), &Defaults::changed, [&](const QString& key) { changes << key; });
    defaults->registerDefaults({{"copyOnClick", true}, {"islandStyle", "clean"}});

    // contains reports stored values only, whereas the readers fall back to the registered
    // default.
    EXPECT_FALSE(defaults->contains("islandStyle"));
    EXPECT_EQ(defaults->string("islandStyle"), "clean");
    EXPECT_TRUE(defaults->boolean("copyOnClick"));
    EXPECT_EQ(defaults->string("nothing"), std::nullopt);
    // boolean has no way to say absent: a key neither stored nor registered reads as false, where
    // string gives nullopt.
    EXPECT_FALSE(defaults->boolean("nothing"));

    EXPECT_TRUE(defaults->set("islandStyle", "detailed"));
    EXPECT_TRUE(defaults->set("copyOnClick", false));
    EXPECT_FALSE(defaults->set("islandStyle", "detailed"));  // the same value says nothing
    EXPECT_TRUE(defaults->contains("islandStyle"));
    EXPECT_EQ(defaults->string("islandStyle"), "detailed");
    EXPECT_FALSE(defaults->boolean("copyOnClick"));
    defaults->remove("islandStyle");
    defaults->remove("islandStyle");  // nothing left to remove
    EXPECT_EQ(defaults->string("islandStyle"), "clean");
    // set compares with what a reader would get now, not just with what is stored. The registered
    // default already answers clean, so nothing is stored and contains stays false.
    EXPECT_FALSE(defaults->set("islandStyle", "clean"));  // what the registered default answers
    EXPECT_FALSE(defaults->contains("islandStyle"));
    // Three signals from six calls: the two sets that changed a value and the first remove, which
    // turned detailed back into clean.
    EXPECT_EQ(changes, (QStringList{"islandStyle", "copyOnClick", "islandStyle"}));
  }
}

// Values that an INI file could easily alter: commas can be read as list separators, QSettings
// gives a leading @ a special meaning, and JSON brings quotes and braces. The inner block destroys
// the first store before the second opens the file.
TEST_F(DefaultsTest, CommasJsonBytesAndNumbersSurviveARestart) {
  const QByteArray json = R"({"keyCode":8,"modifiers":6400,"key":"C"})";
  {
    auto defaults = Defaults::atFile(file());
    defaults->set("edgeDockSpot", "right,0.620");
    defaults->set("list", "1,2,leading,up");
    defaults->set("hotkeyCopy", json);
    defaults->set("islandMaxWidth", 420.5);
    defaults->set("pulse", true);
    defaults->set("count", 42);
    defaults->set("at", "@home");
  }
  auto again = Defaults::atFile(file());
  EXPECT_EQ(again->string("edgeDockSpot"), "right,0.620");
  EXPECT_EQ(again->string("list"), "1,2,leading,up");
  EXPECT_EQ(again->data("hotkeyCopy"), json);
  // Bytes stay marked as bytes across the restart, so asking for them as text gives nothing.
  EXPECT_EQ(again->string("hotkeyCopy"), std::nullopt);
  EXPECT_EQ(again->real("islandMaxWidth"), 420.5);
  EXPECT_TRUE(again->boolean("pulse"));
  EXPECT_EQ(again->integer("count"), 42);
  EXPECT_EQ(again->string("at"), "@home");
}

// Read back from the file every value is text; an equal value set again
// must still be known as unchanged, and a list never mistaken for another.
TEST_F(DefaultsTest, AValueEqualToTheStoredOneAfterARestartWritesNothing) {
  const struct {
    const char* key;
    QVariant value;
  } cases[] = {
      {"delay", 0.15},         {"width", 600.0},           {"on", true},   {"off", false},
      {"seconds", 10},         {"word", QString("clean")}, {"json", QByteArray(R"({"key":"C"})")},
      {"languages", QStringList{"de"}},
  };
  {
    auto defaults = Defaults::atFile(file());
    for (const auto& c : cases) defaults->set(c.key, c.value);
  }
  auto again = Defaults::atFile(file());
  const std::filesystem::path path = file().toStdString();
  // Taken after the reopening, so that only the repeated sets below could move it.
  const auto written = std::filesystem::last_write_time(path);
  QStringList changes;
  QObject::connect(again.get(), &Defaults::changed, [&](const QString& key) { changes << key; });
  for (const auto& c : cases) EXPECT_FALSE(again->set(c.key, c.value)) << c.key;
  EXPECT_TRUE(changes.isEmpty()) << changes.join(u' ').toStdString();
  EXPECT_EQ(std::filesystem::last_write_time(path), written);

  // The counterpart: same keys and types with new values. The comparison must not be so loose that
  // de passes for fr, 10 for 11 or 0.15 for 0.2.
  EXPECT_TRUE(again->set("languages", QStringList{"fr"}));
  EXPECT_TRUE(again->set("seconds", 11));
  EXPECT_TRUE(again->set("delay", 0.2));
  EXPECT_EQ(changes, (QStringList{"languages", "seconds", "delay"}));
}

// A person may type commas without quotes; the value must come back as the whole line of text, not
// as a list or its first part.
TEST_F(DefaultsTest, HandEditedValuesReadAsText) {
  brumlet_test::write_file(dir_ / "BrumletBar.ini",
                           "[General]\n"
                           "edgeDockSpot=1,2,leading,up\n"
                           "appearance=dark\n"
                           "pulse=true\n");
  auto defaults = Defaults::atFile(file());
  EXPECT_EQ(defaults->string("edgeDockSpot"), "1,2,leading,up");
  EXPECT_EQ(defaults->string("appearance"), "dark");
  EXPECT_TRUE(defaults->boolean("pulse"));
  // Plain text can be read as bytes, though stored bytes cannot be read as text.
  EXPECT_EQ(defaults->data("appearance"), QByteArray("dark"));
}

// The variable is set before standard() is first used here, so the store lands in the temporary
// folder and not in the real settings of whoever runs the tests.
TEST_F(DefaultsTest, StandardDefaultsLiveInTheUsersConfigFolder) {
  ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
  Defaults::standard().set("appearance", "light");
  // Checked straight after the set with no flush or close in between: the value, and the brumlet
  // folder around it, must already be on disk.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "brumlet/BrumletBar.ini"));
  EXPECT_EQ(Defaults::atFile(QString::fromStdString((dir_ / "brumlet/BrumletBar.ini").string()))->string("appearance"),
            "light");
}

}  // namespace
