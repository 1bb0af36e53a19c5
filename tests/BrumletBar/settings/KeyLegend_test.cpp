// Key caps as the settings and the guide show them: ranges without a cap,
// one cap per key however long its name, shortcuts as separate Linux caps,
// and the picker's legend in its order with no macOS glyph left.
#include "BrumletBar/settings/KeyLegend.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <string>

#include <gtest/gtest.h>

#include "BrumletBar/appearance/AppAppearance.hpp"
#include "BrumletBar/picker/KeyCap.hpp"
#include "BrumletBar/widgets/Render.hpp"
#include "BrumletKit/HotKeyCombo.hpp"
#include "tests/BrumletBar/rig/AppTestRig.hpp"
#include "tests/BrumletBar/widgets/WidgetTest.hpp"

namespace BrumletBar::settings {
namespace {

using Scheme = BrumletBar::NamedColors::Scheme;

/// Each item as "[text]" for a cap or the bare text of anything else.
QStringList drawn(const KeyCaps& caps) {
  QStringList out;
  for (QWidget* item : caps.items()) {
    if (const auto* cap = qobject_cast<KeyCap*>(item)) {
      out << u"["_qs + cap->text() + u"]"_qs;
    } else if (const auto* label = qobject_cast<QLabel*>(item)) {
      out << label->text();
    }
  }
  return out;
}

TEST(KeyLegend, CapsDrawKeysWordsAndBareRangeDashes) {
  EXPECT_EQ(drawn(KeyCaps({"1", KeyCapItem::range(), "9"})), (QStringList{u"[1]"_qs, u"\u2013"_qs, u"[9]"_qs}));
  EXPECT_EQ(drawn(KeyCaps({"esc"})), QStringList{u"[esc]"_qs});
  EXPECT_EQ(drawn(KeyCaps({KeyCapItem::word(u"Double-click"_qs), "1", "1"})),
            (QStringList{u"[Double-click]"_qs, u"[1]"_qs, u"[1]"_qs}));
  EXPECT_EQ(drawn(KeyCaps(keys(BrumletKit::HotKeyCombo::defaultCopy))),
            (QStringList{u"[Ctrl]"_qs, u"[Alt]"_qs, u"[Super]"_qs, u"[C]"_qs}));
  KeyCaps empty({});
  EXPECT_TRUE(empty.items().isEmpty());
  EXPECT_EQ(empty.sizeHint().width(), 0);

  // The dash has no cap behind it: beside the caps, only the background.
  QWidget host;
  host.setPalette(AppAppearance::palette(Scheme::Dark));
  auto* caps = new KeyCaps({"1", KeyCapItem::range(), "9"});
  (new QVBoxLayout(&host))->addWidget(caps);
  host.show();
  QCoreApplication::processEvents();
  const QImage image = Render::grab(host, 2);
  brumlet_test::saveArtifact(image, "key-caps-range");
  QWidget* dash = caps->items()[1];
  const QPointF corner = QPointF(dash->mapTo(&host, QPoint(0, 0))) + QPointF(0.5, 0.5);
  EXPECT_EQ(probe(image, {{corner, AppAppearance::palette(Scheme::Dark).color(QPalette::Window), 0}}), "");
  EXPECT_EQ(caps->accessibleName(), u"1 \u2013 9"_qs);
}

TEST(KeyLegend, PanelKeyRowsListThePickersKeysInLinuxNames) {
  PanelKeyRows legend;
  const QList<KeyRow*> rows = legend.rows();
  ASSERT_EQ(rows.size(), 6);
  const QStringList titles = {u"Copy that terminal's latest output"_qs, u"Move between commands and terminals"_qs,
                              u"Copy the selected command"_qs,          u"Mark several to copy together"_qs,
                              u"Smart, full or errors-only output"_qs,  u"Close"_qs};
  const QList<QStringList> caps = {{u"[1]"_qs, u"\u2013"_qs, u"[9]"_qs},
                                   {u"[↑]"_qs, u"[↓]"_qs, u"[←]"_qs, u"[→]"_qs},
                                   {u"[Return]"_qs},
                                   {u"[Ctrl]"_qs, u"[Return]"_qs},
                                   {u"[Tab]"_qs},
                                   {u"[Esc]"_qs}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(rows[i]->title()->text().contains(titles[i].toHtmlEscaped().replace(u"'"_qs, u"&#x27;"_qs)) ||
                rows[i]->title()->text().contains(titles[i]))
        << rows[i]->title()->text().toStdString();
    EXPECT_EQ(rows[i]->subtitle(), nullptr);
    EXPECT_EQ(rows[i]->well(), nullptr);
    const QStringList shown = drawn(*rows[i]->keyCaps());
    EXPECT_EQ(shown, caps[i]);
    for (const QString& text : shown) {
      for (const QChar glyph : {u'⌃', u'⌥', u'⌘', u'↵'}) EXPECT_FALSE(text.contains(glyph)) << text.toStdString();
    }
  }
  // As rows of a panel: lines between them, none above the first.
  Panel panel;
  panel.setPalette(AppAppearance::palette(Scheme::Dark));
  auto* inPanel = new PanelKeyRows;
  panel.addRow(inPanel);
  panel.resize(460, panel.sizeHint().height());
  panel.show();
  QCoreApplication::processEvents();
  brumlet_test::saveArtifact(Render::grab(panel, 2), "panel-key-rows-dark");
  EXPECT_FALSE(inPanel->rows()[0]->separatorShown());
  EXPECT_TRUE(inPanel->rows()[5]->separatorShown());
}

}  // namespace
}  // namespace BrumletBar::settings
