#pragma once
// How the window tells the player of the opponent's action while they look
// at another window: the desktop is asked for attention (the main window's
// urgency hint), and the chime plays while "Gra › Dźwięk" is ticked. The
// choice of "Dźwięk" is kept in the program's settings.

#include <functional>
#include <memory>

#include "match/ports.h"

class QAction;
class QSettings;
class QWidget;

namespace tavik {

class QtChime;

// What the attention does on the desktop; tests record it instead.
class AttentionOutputs {
 public:
  virtual ~AttentionOutputs() = default;
  virtual void Alert(QWidget& window) = 0;
  virtual void Play() = 0;
};

// QApplication::alert on the window and the embedded chime.
class DesktopAttention : public AttentionOutputs {
 public:
  DesktopAttention();
  ~DesktopAttention() override;
  void Alert(QWidget& window) override;
  void Play() override;

 private:
  std::unique_ptr<QtChime> chime_;
};

class OpponentAttention : public OpponentSignal {
 public:
  // sound: the item "Dźwięk", read at each action.
  OpponentAttention(QWidget& window, const QAction& sound, AttentionOutputs& outputs)
      : window_(window), sound_(sound), outputs_(outputs) {}
  // Nothing while the window is active: the player sees the action.
  void OpponentActed() override;

 private:
  QWidget& window_;
  const QAction& sound_;
  AttentionOutputs& outputs_;
};

// The key of "Dźwięk" in the settings: true or false.
inline constexpr char kSoundSettingKey[] = "sound";

// Ticks the item as the settings say (ticked when they hold nothing) and
// writes every later change of it back, each only when maySave (if given)
// says the file may still be written. The settings must outlive the item.
void RememberSoundChoice(QAction& item, QSettings& settings, std::function<bool()> maySave = {});

}  // namespace tavik
