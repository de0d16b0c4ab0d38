#include "ui/tfinfo.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPixmap>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>

#include <utility>

#include "ui/board_renderer.h"
#include "ui/dialog_parts.h"
#include "ui/fonts.h"

namespace tavik {

namespace {

// The credit and the rules, as the memo stores them: one line each, wrapped
// to the memo's width on screen.
constexpr const char* kCreditLines[] = {
    "Program korzysta z komponentów sieciowych ",
    "i okienkowych biblioteki Qt dostępnych bezpłatnie ",
    "na stronie internetowej https://www.qt.io. W programie ",
    "została wykorzystana chińska zasada liczenia punktów ",
    "oraz zasada super ko.",
};

// A read-only text that takes the colour around it instead of the white of an
// edit field.
template <typename Edit>
void PaintLike(Edit* edit, QPalette::ColorRole role, const QWidget* from) {
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, from->palette().color(role));
  edit->setPalette(palette);
}

}  // namespace

TFInfo::TFInfo(QWidget* owner, UrlOpener opener)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      opener_(std::move(opener)) {
  if (!opener_) opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };

  setObjectName(QStringLiteral("FInfo"));
  setWindowTitle(QStringLiteral("Informacje"));
  setFont(UiFont(11));
  setFixedSize(328, 199);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(14, 12, 155, 65);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setPixmap(QPixmap::fromImage(LoadResourceImage(QStringLiteral("logo.bmp"))));
  Image1->setCursor(Qt::PointingHandCursor);
  Image1->installEventFilter(this);

  // The panel takes no input: neither it nor the memo in it can be clicked
  // into or reached with Tab.
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::NoFrame);
  Panel1->setGeometry(178, 16, 129, 65);
  Panel1->setAttribute(Qt::WA_TransparentForMouseEvents);

  Memo1 = new QTextEdit(Panel1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(0, 0, 129, 65);
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setFocusPolicy(Qt::NoFocus);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->document()->setDocumentMargin(0);
  PaintLike(Memo1, QPalette::Window, Panel1);
  // The designed lines; the first becomes the product's name and version.
  Memo1->setPlainText(QStringLiteral("Memo1\n\n") + QString::fromUtf8(kMakerNotice) +
                      QLatin1Char('\n') + QString::fromLatin1(kMakerAddress));
  {
    QTextCursor first(Memo1->document()->firstBlock());
    first.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    first.insertText(QString::fromLatin1(kProductLine));
  }
  {
    QTextCursor all(Memo1->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
  }

  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->setGeometry(16, 92, 297, 73);
  Memo2->setReadOnly(true);
  Memo2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PaintLike(Memo2, QPalette::Button, this);
  QStringList credit;
  for (const char* line : kCreditLines) credit << QString::fromUtf8(line);
  Memo2->setPlainText(credit.join(QLatin1Char('\n')));

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setGeometry(0, 199 - 19, 328, 19);
  auto* notice = new QLabel(QString::fromUtf8(kMakerNotice), StatusBar1);
  notice->setObjectName(QStringLiteral("StatusPanel"));
  StatusBar1->addWidget(notice, 1);
}

std::unique_ptr<TFInfo> TFInfo::Open(QWidget* owner, std::function<void()> closed) {
  auto box = std::make_unique<TFInfo>(owner);
  connect(box.get(), &QDialog::finished, box.get(), [closed = std::move(closed)](int) {
    if (closed) closed();
  });
  box->open();
  return box;
}

bool TFInfo::eventFilter(QObject* watched, QEvent* event) {
  // A click is a press and a release of the left button over the logo. The
  // press is taken here so that the release comes back to the logo too.
  if (watched == Image1 && (event->type() == QEvent::MouseButtonPress ||
                            event->type() == QEvent::MouseButtonRelease)) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    if (event->type() == QEvent::MouseButtonRelease &&
        Image1->rect().contains(mouse->position().toPoint())) {
      Image1Click();
    }
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFInfo::Image1Click() { opener_(QUrl(QString::fromLatin1(kMakerAddress))); }

void TFInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Here the window exists and its frame is known, so the frame is centred.
  if (!event->spontaneous()) CentreOnScreen(this);
}

}  // namespace tavik
