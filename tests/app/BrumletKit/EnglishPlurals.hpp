// English's plural forms ("1 line") for a test program of the kit, from the
// build's translation as the application loads it at start; included once,
// it makes the program's QCoreApplication and installs the translation
// before the first test.
#pragma once

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

#include <gtest/gtest.h>

namespace brumlet_test {

class EnglishPlurals : public testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "brumlet_kit_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc, argv);
    ASSERT_TRUE(translator_.load(QStringLiteral("brumlet_en"), QStringLiteral(BRUMLET_BIN_DIR "/../translations")));
    QCoreApplication::installTranslator(&translator_);
  }
  void TearDown() override {
    QCoreApplication::removeTranslator(&translator_);
    app_.reset();
  }

 private:
  std::unique_ptr<QCoreApplication> app_;
  QTranslator translator_;
};

inline testing::Environment* const kEnglishPlurals = testing::AddGlobalTestEnvironment(new EnglishPlurals);

}  // namespace brumlet_test
