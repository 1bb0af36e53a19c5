#include "BrumletBar/settings/AppLanguage.hpp"

// Placeholder until the language switch is built: English only.
namespace BrumletBar::settings::AppLanguage {

QStringList available() { return {QStringLiteral("en")}; }
QString current() { return {}; }
void apply(const QString& code) { (void)code; }

}  // namespace BrumletBar::settings::AppLanguage
