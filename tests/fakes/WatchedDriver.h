// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A driver that passes every call on to another (the platform's, by default) and tells
// whether a device it opened is still open: a test over a real device sees the session
// let go of its port without asking the session.
#include <memory>
#include <string>

#include "serial/SerialDriver.h"

class WatchedDriver : public serial::SerialDriver {
 public:
  explicit WatchedDriver(serial::SerialDriver& inner = serial::PlatformDriver()) : inner_(inner) {}

  bool DeviceOpen() const { return *open_ > 0; }

  std::unique_ptr<serial::SerialDevice> Open(const std::string& deviceName) override {
    auto device = inner_.Open(deviceName);
    if (!device) return nullptr;
    return std::make_unique<Device>(std::move(device), open_);
  }
  std::string LastError() const override { return inner_.LastError(); }
  serial::OsError LastOsError() const override { return inner_.LastOsError(); }
  std::string Holders() const override { return inner_.Holders(); }

 private:
  // Counts itself open for its lifetime; shares the count, so it may outlive the driver.
  class Device : public serial::SerialDevice {
   public:
    Device(std::unique_ptr<serial::SerialDevice> inner, std::shared_ptr<int> open)
        : inner_(std::move(inner)), open_(std::move(open)) {
      ++*open_;
    }
    ~Device() override { --*open_; }
    bool GetLineState(serial::LineState& state) override { return inner_->GetLineState(state); }
    bool SetLineState(const serial::LineState& state) override { return inner_->SetLineState(state); }
    bool SetTimeouts(const serial::Timeouts& timeouts) override { return inner_->SetTimeouts(timeouts); }
    void PurgeReceive() override { inner_->PurgeReceive(); }
    void PurgeTransmit() override { inner_->PurgeTransmit(); }
    bool Write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
      return inner_->Write(data, count, written);
    }
    bool Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& read) override {
      return inner_->Read(buffer, count, read);
    }
    bool HungUp() override { return inner_->HungUp(); }
    std::string LastError() const override { return inner_->LastError(); }
    serial::OsError LastOsError() const override { return inner_->LastOsError(); }

   private:
    std::unique_ptr<serial::SerialDevice> inner_;
    std::shared_ptr<int> open_;
  };

  serial::SerialDriver& inner_;
  std::shared_ptr<int> open_ = std::make_shared<int>(0);
};
