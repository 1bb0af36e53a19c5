#include "BrumletBar/picker/PreviewPane.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "BrumletBar/picker/PickerModel.hpp"
#include "BrumletBar/picker/Divider.hpp"
#include "BrumletBar/picker/StatusDot.hpp"
#include "BrumletBar/picker/StatusRule.hpp"
#include "BrumletBar/widgets/ElidedLabel.hpp"
#include "BrumletBar/widgets/Fonts.hpp"
#include "BrumletBar/widgets/Theme.hpp"
#include "BrumletBar/widgets/ThinScrollBar.hpp"
#include "BrumletKit/Presentation.hpp"

namespace BrumletBar {

namespace {
constexpr qreal kCaption = 10;
}  // namespace

PreviewPane::PreviewPane(PickerModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      header_(new QWidget(this)),
      divider_(new Divider(Qt::Horizontal, this)),
      dot_(new StatusDot(header_)),
      headline_(new ElidedLabel(header_)),
      status_(new ElidedLabel(header_)),
      text_(new QPlainTextEdit(this)) {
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

  text_->setReadOnly(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setFrameShape(QFrame::NoFrame);
  text_->setFont(Fonts::system(11, QFont::Normal, Fonts::Design::Monospaced));
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->document()->setDocumentMargin(14);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ThinScrollBar::apply(text_->verticalScrollBar());
  // Drawn over the pane's own background, like the rest of the picker.
  QPalette palette = text_->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  text_->setPalette(palette);
  text_->viewport()->setAutoFillBackground(false);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header_);
  column->addWidget(divider_);
  column->addWidget(text_, 1);

  for (auto signal : {&PickerModel::selectedChanged, &PickerModel::rowsChanged, &PickerModel::cardsChanged,
                      &PickerModel::searchedChanged, &PickerModel::previewChanged, &PickerModel::queryTextChanged,
                      &PickerModel::errorChanged, &PickerModel::searchErrorChanged, &PickerModel::searchingChanged,
                      &PickerModel::expandedCardsChanged}) {
    connect(&model_, signal, this, &PreviewPane::refresh);
  }
  recolor();
  refresh();
}

bool PreviewPane::headerShown() const { return !header_->isHidden(); }
QString PreviewPane::headlineText() const { return headline_->text(); }
QString PreviewPane::statusText() const { return status_->text(); }
QString PreviewPane::text() const { return text_->toPlainText(); }

void PreviewPane::refresh() {
  namespace P = BrumletKit::Presentation;
  const std::optional<BrumletKit::CommandInfo> command = model_.selectedCommand();
  header_->setVisible(command.has_value());
  divider_->setVisible(command.has_value());
  if (command) {
    const bool running = model_.isRunning(command->id);
    dot_->set(statusColor(*command, running), running);
    headline_->setText(P::headline(command->cmd));
    status_->setText(command->statusText);
  }
  const QString shown = model_.navigationIds().isEmpty()
                            ? P::pickerEmpty(model_.query(), model_.shownError(), model_.searching())
                            : model_.preview();
  // Setting the same text again would drop the user's selection and scroll position.
  if (text_->toPlainText() != shown) text_->setPlainText(shown);
}

void PreviewPane::recolor() {
  headline_->setColor(Theme::color(Theme::Color::Label, palette()));
  status_->setColor(Theme::color(Theme::Color::Secondary, palette()));
  QPalette palette = text_->palette();
  palette.setColor(QPalette::Text, Theme::color(Theme::Color::Label, this->palette()));
  text_->setPalette(palette);
}

void PreviewPane::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) recolor();
}

}  // namespace BrumletBar
