#pragma once
// TFCzek, shown while a game's history travels to the opponent. Created once,
// hidden, and shown again for every transfer. While it is visible the main
// window takes no input; whether it may be closed is asked of closeRequested
// (the transfer refuses while it runs).

#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "net/transfer.h"

namespace tavik {

// A looping picture of a sheet of paper flying from one folder to another.
class FileCopyAnimation : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLastFrame = 20;
  static constexpr int kFrameMilliseconds = 60;

  explicit FileCopyAnimation(QWidget* parent = nullptr);

  // Start plays from frame 0; Stop keeps the frame it stopped at.
  void Start();
  void Stop();
  bool IsActive() const { return timer_.isActive(); }
  int Frame() const { return frame_; }

 public slots:
  // The next frame; after the last comes frame 0 again.
  void Advance();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer timer_;
  int frame_ = 0;
};

// Also the transfer's wait dialog, as the logic sees it.
class TFCzek : public QDialog, public TransferDialog {
  Q_OBJECT

 public:
  // owner is the main window, disabled while the dialog is shown.
  explicit TFCzek(QWidget* owner = nullptr);

  // Asked when the user tries to close the dialog; false keeps it open. With
  // no hook set the dialog closes.
  std::function<bool()> closeRequested;

  // "Trwa przesyłanie stanu gry...", the animation running, the dialog shown
  // (not modal) centred over the main window.
  void ShowInProgress() override;
  // "Przesyłanie zakończone", the animation stopped; the dialog closes by
  // itself after kFinishedShownMs, or at once at Enter or Escape, so that
  // the main window takes input again without a click.
  void ShowFinished() override;
  // Hidden without asking closeRequested: the link has ended.
  void Close() override { hide(); }
  bool IsVisible() const override { return isVisible(); }

  // How long "Przesyłanie zakończone" stays before the dialog closes.
  static constexpr int kFinishedShownMs = 1500;
  // Whether the finished dialog is waiting to close by itself.
  bool ClosingSoon() const { return autoClose_.isActive(); }

  QLabel* Label1;
  FileCopyAnimation* Animate1;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CentreOverOwner();

  QWidget* owner_;
  bool finished_ = false;  // "Przesyłanie zakończone" is shown
  QTimer autoClose_;
};

}  // namespace tavik
