// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every window does around the phone session: the settings read at start-up and
// stored at close, and the port list, detected or plain, with the remembered port. A
// window renders what these calls return and forwards its events to them. What belongs to
// the platform comes from the host: the detected ports, the settings file's place and the
// seat that shows a message.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Placement.h"
#include "session/Seat.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPlace.h"

namespace app {

// The machine's serial ports as list entries, in list order. May throw: the error reaches
// the window's error box, as any error of an event does.
using PortSource = std::function<std::vector<std::string>()>;

// What the core takes from its platform: a window hands in the machine's, a test its own.
struct Host {
  PortSource detectPorts;
  settings::SettingsPlace settingsPlace;
};

// What the port list shows.
struct PortListView {
  std::vector<std::string> entries;
  int selected = -1;  // -1: no entry, the list shows no text
  bool operator==(const PortListView&) const = default;
};

inline constexpr char kNotDetectedMessage[] =
    "Autodetection of the COM ports was NOT sucessfull and turned off";
// A start with no entry selected (the remembered port is not there): no port to open.
inline constexpr char kNoPortMessage[] =
    "Choose a port first: no port is selected in the list.";

class AppCore {
 public:
  AppCore(PortSource detect, settings::SettingsPlace place, session::Seat& seat);
  AppCore(Host host, session::Seat& seat);

  const settings::SettingsPlace& SettingsPlace() const { return place_; }

  // A device this session offers whether the list shows it or not (a virtual phone's
  // pseudo-terminal, a Bluetooth port): added to every fill that lacks it and selected at
  // start-up. It lasts for this run only: a close with it chosen keeps the remembered port.
  void AddSessionPort(std::string device);

  // Start-up, first half: the stored values, for the window to place itself and tick its
  // detection box. From here until FinishStart has returned (or thrown) a close stores
  // these values as read, not a window still being filled.
  settings::AppSettings BeginStart();
  // Start-up, second half: the list filled for the stored detection state, with the
  // remembered port (or the session's port) selected.
  PortListView FinishStart();

  // The user ticked or cleared the detection box (it shows its new state already): the
  // list filled anew, its first entry selected; the remembered name is not consulted.
  PortListView AutodetectClicked(bool ticked);

  // The list is about to open: an adapter plugged in since it was filled shows up. The
  // chosen port stays chosen while it is there. Nothing when the list stays as it is:
  // detection off, nothing detected (the message belongs to a fill) or nothing new.
  std::optional<PortListView> DropDown(bool ticked, const std::vector<std::string>& shown,
                                       const std::string& chosen);

  // "start service mode" was pressed with the list showing listText: true when it names a
  // port to open; otherwise the user is told to choose one, and nothing starts.
  bool CanStart(const std::string& listText);

  // The window closes, after the session has let the phone go: stores the frame's
  // position, the detection box and the port name of the list's text, or the values as
  // read while start-up has not finished. Tells the user when the settings file and its
  // fallback both refuse them, and once when the fallback took them: not again while
  // the start read the fallback as the newer file.
  void SaveOnClose(Point frame, bool ticked, const std::string& listText);

 private:
  // Empties nothing: the entries a fill gives, detected or plain, telling the user when
  // detection found nothing. Selects nothing.
  std::vector<std::string> Fill(bool ticked, bool startUp);
  int SessionPortIndex(const std::vector<std::string>& entries) const;

  PortSource detect_;
  settings::SettingsPlace place_;
  session::Seat& seat_;
  std::optional<std::string> sessionPort_;
  std::optional<settings::AppSettings> starting_;
  std::string rememberedPort_ = settings::AppSettings{}.portName;  // as read at start-up
  bool readFallback_ = false;  // the start read the fallback, or a save went there: told
};

}  // namespace app
