/*
 * Shows the model's selected command and its preview, drawing the text with a light widget until a
 * real editor is needed. Each connected model signal leads to refresh(), which reads the model
 * afresh rather than taking values from the signal. makeEditor() performs the one-way swap, from
 * the light widget's callback, from textView() or from refresh(); afterwards new text goes to
 * text_ only, while light_ may live on briefly to pass on a press and then becomes null.
 */
#include "BrumletBar/picker/PreviewPane.hpp"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/picker/PreviewText.hpp"
#include "BrumletBar/picker/Divider.hpp"
#include "BrumletBar/picker/StatusDot.hpp"
#include "BrumletBar/picker/StatusRule.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/NamedColors.hpp"
#include "BrumletBar/widgets/ThinScrollBar.hpp"
#include "BrumletKit/Presentation.hpp"

namespace BrumletBar {

namespace {
constexpr qreal kCaption = 10;
// Shared by the light widget and the editor, so lines wrap alike and the text stays put at the
// swap.
QFont textFont() { return Fonts::system(11, QFont::Normal, Fonts::Design::Monospaced); }
}  // namespace

// Members are initialised in the order the class declares them: header_ must stay declared before
// the dot and labels that take it as parent.
PreviewPane::PreviewPane(PickerModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      header_(new QWidget(this)),
      divider_(new Divider(Qt::Horizontal, this)),
      dot_(new StatusDot(header_)),
      headline_(new ElidedLabel(header_)),
      status_(new ElidedLabel(header_)),
      column_(new QVBoxLayout(this)),
      light_(new PreviewText(this)) {
  headline_->setFont(Fonts::system(12, QFont::DemiBold, Fonts::Design::Monospaced));
  headline_->setSingleLine(ElidedLabel::Elide::Middle);
  status_->setFont(Fonts::system(kCaption));
  status_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);

  auto* header = new QHBoxLayout(header_);
  header->setContentsMargins(14, 10, 14, 10);
  header->setSpacing(8);
  header->addWidget(dot_, 0, Qt::AlignVCenter);
  header->addWidget(headline_, 1, Qt::AlignVCenter);
  header->addWidget(status_, 0, Qt::AlignVCenter);

  light_->setFont(textFont());
  ThinScrollBar::apply(light_->verticalScrollBar());
  light_->onReached = [this] { makeEditor(); };

  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  column_->addWidget(header_);
  column_->addWidget(divider_);
  column_->addWidget(light_, 1);

  // The braced list compiles only while these signals share one signature.
  for (auto signal : {&PickerModel::selectedChanged, &PickerModel::rowsChanged, &PickerModel::cardsChanged,
                      &PickerModel::searchedChanged, &PickerModel::previewChanged, &PickerModel::queryTextChanged,
                      &PickerModel::errorChanged, &PickerModel::searchErrorChanged, &PickerModel::searchingChanged,
                      &PickerModel::expandedCardsChanged}) {
    connect(&model_, signal, this, &PreviewPane::refresh);
  }
  recolor();
  refresh();
}

QPlainTextEdit* PreviewPane::makeEditor() {
  if (text_) return text_;
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setFrameShape(QFrame::NoFrame);
  text_->setFont(textFont());
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The same margin light_ draws with; a different one would shift the text at the swap.
  text_->document()->setDocumentMargin(PreviewText::kMargin);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ThinScrollBar::apply(text_->verticalScrollBar());
  // Drawn over the pane's own background, like the rest of the picker.
  QPalette palette = text_->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  text_->setPalette(palette);
  text_->viewport()->setAutoFillBackground(false);
  if (light_) {
    text_->setPlainText(light_->text());
    // In the stand-in's place at once: the event that reached for it is passed on now.
    column_->replaceWidget(light_, text_);
    // The layout would place the editor only on a later pass, and a forwarded press would then
    // meet an editor of the wrong size.
    text_->setGeometry(light_->geometry());
  } else {
    column_->addWidget(text_, 1);
  }
  recolor();
  // A child made after its parent was shown stays hidden until shown itself.
  if (isVisible()) text_->show();
  // Last, because this may hide light_ and schedule its deletion, and its text and geometry are
  // read above.
  if (light_) light_->handOver(text_);
  return text_;
}

QPlainTextEdit* PreviewPane::textView() const { return const_cast<PreviewPane*>(this)->makeEditor(); }

// Tests the header's own flag, so the answer holds even while the whole pane is off screen.
bool PreviewPane::headerShown() const { return !header_->isHidden(); }
QString PreviewPane::headlineText() const { return headline_->text(); }
QString PreviewPane::statusText() const { return status_->text(); }
// light_ is retired only after a hand-over, so it still exists while text_ is null.
QString PreviewPane::text() const { return text_ ? text_->toPlainText() : light_->plainText(); }

void PreviewPane::refresh() {
  namespace P = BrumletKit::Presentation;
  const std::optional<BrumletKit::CommandInfo> command = model_.selectedCommand();
  header_->setVisible(command.has_value());
  divider_->setVisible(command.has_value());
  // With no command the labels keep the previous one's words, merely hidden.
  if (command) {
    const bool running = model_.isRunning(command->id);
    dot_->set(statusColor(*command, running), running);
    headline_->setText(P::headline(command->cmd));
    status_->setText(command->statusText);
  }
  const QString shown = model_.navigationIds().isEmpty()
                            ? P::pickerEmpty(model_.query(), model_.shownError(), model_.searching())
                            : model_.preview();
  // An assistive technology reads the editor's text.
  if (!text_ && QAccessible::isActive()) makeEditor();
  // Setting the same text again would drop the user's selection and scroll position.
  if (text_) {
    if (text_->toPlainText() != shown) text_->setPlainText(shown);
  } else if (light_->text() != shown) {
    light_->setText(shown);
  }
}

void PreviewPane::recolor() {
  headline_->setColor(NamedColors::color(NamedColors::Color::Label, palette()));
  status_->setColor(NamedColors::color(NamedColors::Color::Secondary, palette()));
  for (QWidget* text : {static_cast<QWidget*>(text_), static_cast<QWidget*>(light_.data())}) {
    if (!text) continue;
    QPalette palette = text->palette();
    // The local palette hides the member function of that name, hence this->.
    palette.setColor(QPalette::Text, NamedColors::color(NamedColors::Color::Label, this->palette()));
    text->setPalette(palette);
  }
}

void PreviewPane::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Colours set explicitly on the children don't follow a theme change by themselves.
  if (event->type() == QEvent::PaletteChange) recolor();
}

}  // namespace BrumletBar
