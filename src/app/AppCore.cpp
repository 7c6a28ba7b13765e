// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppCore.h"

#include <utility>

#include "settings/PortChoice.h"

namespace app {

// Carries a window's port list and stored settings from start-up to close. BeginStart parks the
// values it read in starting_, FinishStart builds the list from them and clears it, and
// SaveOnClose looks at it to tell a finished start from one still running. Fill and DropDown both
// append the session's port when the detected list lacks it, so the two give comparable lists.
AppCore::AppCore(PortSource detect, settings::SettingsPlace place, session::Seat& seat)
    : detect_(std::move(detect)), place_(std::move(place)), seat_(seat) {}

AppCore::AppCore(Host host, session::Seat& seat)
    : AppCore(std::move(host.detectPorts), std::move(host.settingsPlace), seat) {}

void AppCore::AddSessionPort(std::string device) { sessionPort_ = std::move(device); }

settings::AppSettings AppCore::BeginStart() {
  readFallback_ = settings::FallbackIsNewer(place_);
  starting_ = settings::ReadSettings(place_);
  rememberedPort_ = starting_->portName;
  return *starting_;
}

PortListView AppCore::FinishStart() {
  // However the fill ends (a detection error escapes from here), start-up is over.
  struct Finished {
    std::optional<settings::AppSettings>& starting;
    ~Finished() { starting.reset(); }
  } finished{starting_};
  const settings::AppSettings stored = starting_.value_or(settings::AppSettings{});
  PortListView view{Fill(stored.autodetect, /*startUp=*/true), -1};
  view.selected = sessionPort_ ? SessionPortIndex(view.entries)
                               : settings::RememberedPortIndex(view.entries, stored.portName);
  return view;
}

PortListView AppCore::AutodetectClicked(bool ticked) { return {Fill(ticked, /*startUp=*/false), 0}; }

std::optional<PortListView> AppCore::DropDown(bool ticked, const std::vector<std::string>& shown,
                                              const std::string& chosen) {
  if (!ticked) return std::nullopt;
  std::vector<std::string> entries = detect_();
  if (entries.empty()) return std::nullopt;
  // Must come before the comparison: with X as session port, detection giving {COM1} and {COM1, X}
  // shown, the lists match only once X is appended.
  if (sessionPort_ && SessionPortIndex(entries) < 0) entries.push_back(*sessionPort_);
  // Order counts: the same ports in another order are a new list.
  if (entries == shown) return std::nullopt;
  // Looked up before entries is moved from in the return.
  const int selected = settings::IndexOfSamePort(entries, chosen);
  return PortListView{std::move(entries), selected};
}

bool AppCore::CanStart(const std::string& listText) {
  if (!listText.empty()) return true;
  seat_.ShowMessage(kNoPortMessage);
  return false;
}

void AppCore::SaveOnClose(Point frame, bool ticked, const std::string& listText) {
  settings::AppSettings values;
  values.top = frame.y;
  values.left = frame.x;
  values.autodetect = ticked;
  values.portName = settings::PortNameFromListText(listText);
  if (sessionPort_ && values.portName == *sessionPort_) values.portName = rememberedPort_;
  // Closed while start-up still fills the window: what it read is what it keeps.
  if (starting_) values = *starting_;
  switch (settings::WriteSettings(place_, values)) {
    case settings::Saved::InPlace:
      break;
    case settings::Saved::InFallback:
      // Once: a start that read the fallback as the newer file has been through this.
      if (!readFallback_) seat_.ShowMessage(settings::SavedInFallbackMessage(place_));
      readFallback_ = true;
      break;
    case settings::Saved::Nowhere:
      seat_.ShowMessage(settings::CannotWriteMessage(place_));
      break;
  }
}

std::vector<std::string> AppCore::Fill(bool ticked, bool startUp) {
  std::vector<std::string> entries;
  if (ticked) {
    entries = detect_();
    if (entries.empty()) {
      // The box stays ticked: the next fill and the next start try detection again. At
      // start-up the window waits for the box; a tick later may lie above a start that
      // waits for the phone, whose probes go on while the box is up.
      if (startUp)
        seat_.ShowMessage(kNotDetectedMessage);
      else
        seat_.NotifyMessage(kNotDetectedMessage);
      entries = settings::PlainPortList();
    }
  } else {
    entries = settings::PlainPortList();
  }
  if (sessionPort_ && SessionPortIndex(entries) < 0) entries.push_back(*sessionPort_);
  return entries;
}

// Callers check sessionPort_ first, as it is dereferenced here unchecked. Compares the port name
// taken from each entry's text, not the whole text; the first match wins.
int AppCore::SessionPortIndex(const std::vector<std::string>& entries) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (settings::PortNameFromListText(entries[i]) == *sessionPort_) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace app
