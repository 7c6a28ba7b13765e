// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux port scan over a small sysfs tree in a temporary folder, laid out as the kernel
// lays it out: class/tty/<name> links into devices/, each port's "device" link points at the
// device the tty hangs on, USB devices carry idVendor, idProduct and (mostly) product,
// manufacturer and serial.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PortPrinters.h"
#include "serial/PortDiscoveryLinux.h"

namespace {

namespace fs = std::filesystem;
using serial::DetectedPort;
using serial::LinuxSerialDevice;
using serial::UsbDetails;

class FakeSysfs {
 public:
  FakeSysfs() {
    // Beside the test program, in the build tree: nothing of the machine's own /sys.
    std::string name = (fs::read_symlink("/proc/self/exe").parent_path() / "sysfs-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("no temporary folder");
    root_ = name;
  }
  ~FakeSysfs() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  const fs::path& root() const { return root_; }

  void File(const std::string& at, const std::string& text) {
    fs::create_directories((root_ / at).parent_path());
    std::ofstream(root_ / at, std::ios::binary) << text;
  }
  // A relative link, as sysfs has them, so that only resolving it finds the device.
  void Link(const std::string& at, const std::string& target) {
    fs::create_directories((root_ / at).parent_path());
    fs::create_directories(root_ / target);
    fs::create_directory_symlink(fs::relative(root_ / target, (root_ / at).parent_path()),
                                 root_ / at);
  }
  // A USB device; the strings are optional in a device descriptor, so null leaves one out.
  void Usb(const std::string& device, const std::string& idVendor, const std::string& idProduct,
           const char* product, const char* manufacturer = nullptr,
           const char* serial = nullptr) {
    File(device + "/idVendor", idVendor + "\n");
    File(device + "/idProduct", idProduct + "\n");
    if (product != nullptr) File(device + "/product", product);
    if (manufacturer != nullptr) File(device + "/manufacturer", manufacturer);
    if (serial != nullptr) File(device + "/serial", serial);
  }
  // The device's bus and the driver bound to it.
  void Bound(const std::string& device, const std::string& bus, const std::string& driver) {
    Link(device + "/subsystem", "bus/" + bus);
    Link(device + "/driver", "bus/" + bus + "/drivers/" + driver);
  }
  // A tty below device (none: a virtual one), listed in class/tty.
  void Tty(const std::string& name, const std::string& device, const char* type = nullptr) {
    const std::string dir = (device.empty() ? "devices/virtual" : device) + "/tty/" + name;
    fs::create_directories(root_ / dir);
    if (!device.empty()) Link(dir + "/device", device);
    if (type != nullptr) File(dir + "/type", type);
    Link("class/tty/" + name, dir);
  }

 private:
  fs::path root_;
};

// A machine with one of each kind of tty the scan has to tell apart.
class SysfsPortScan : public testing::Test {
 protected:
  void SetUp() override {
    const std::string usb = "devices/pci0000:00/0000:00:14.0/usb1";
    sysfs.Usb(usb, "1d6b", "0002", "xHCI Host Controller\n", "Linux 6.1.0 xhci-hcd\n",
              "0000:00:14.0\n");
    // An adapter with all its strings; the kernel pads some with spaces.
    sysfs.Usb(usb + "/1-1", "0403", "6001", "  FT232R USB UART \n", "FTDI\n", "A50285BI\n");
    sysfs.Bound(usb + "/1-1/1-1:1.0/ttyUSB0", "usb-serial", "ftdi_sio");
    sysfs.Tty("ttyUSB0", usb + "/1-1/1-1:1.0/ttyUSB0");
    // A product in UTF-8, as the kernel converts the USB string.
    sysfs.Usb(usb + "/1-2", "10C4", "EA60", "Adaptateur s\xC3\xA9rie \xE2\x84\x96" "1\n");
    sysfs.Bound(usb + "/1-2/1-2:1.0/ttyUSB1", "usb-serial", "cp210x");
    sysfs.Tty("ttyUSB1", usb + "/1-2/1-2:1.0/ttyUSB1");
    // An adapter without product behind a hub that has one.
    sysfs.Usb(usb + "/1-3", "05e3", "0608", "USB2.0 Hub\n", "GenesysLogic\n");
    sysfs.Usb(usb + "/1-3/1-3.1", "067b", "2303", nullptr);
    sysfs.Bound(usb + "/1-3/1-3.1/1-3.1:1.0/ttyUSB2", "usb-serial", "pl2303");
    sysfs.Tty("ttyUSB2", usb + "/1-3/1-3.1/1-3.1:1.0/ttyUSB2");
    // A modem class device: the tty hangs on the interface itself.
    sysfs.Usb(usb + "/1-4", "1546", "000a", "CDC ACM Modem\n", "u-blox\n", "\n");
    sysfs.Bound(usb + "/1-4/1-4:1.0", "usb", "cdc_acm");
    sysfs.Tty("ttyACM0", usb + "/1-4/1-4:1.0");
    // Platform UARTs below the generic serial-base port and controller devices.
    const std::string uart = "devices/platform/serial8250";
    sysfs.Bound(uart, "platform", "serial8250");
    sysfs.Bound(uart + "/serial8250:0", "serial-base", "ctrl");
    sysfs.Bound(uart + "/serial8250:0/serial8250:0.0", "serial-base", "port");
    sysfs.Tty("ttyS0", uart + "/serial8250:0/serial8250:0.0", "4\n");
    sysfs.Bound(uart + "/serial8250:0/serial8250:0.1", "serial-base", "port");
    sysfs.Tty("ttyS1", uart + "/serial8250:0/serial8250:0.1", "0\n");
    // No device behind these.
    sysfs.Tty("tty0", "");
    sysfs.Tty("ptyp0", "");
    sysfs.Tty("console", "");
  }

  FakeSysfs sysfs;
};

TEST_F(SysfsPortScan, FindsTheTtysOnDevicesWithTheirNearestUsbProduct) {
  EXPECT_EQ(serial::ScanSerialDevices(sysfs.root()),
            (std::vector<LinuxSerialDevice>{
                // An empty serial is no serial number.
                {"/dev/ttyACM0", "ttyACM0", "CDC ACM Modem", "cdc_acm", "",
                 {"1546", "000a", {}, "u-blox"}},
                {"/dev/ttyS0", "ttyS0", "", "serial8250", "4", {}},
                {"/dev/ttyS1", "ttyS1", "", "serial8250", "0", {}},
                {"/dev/ttyUSB0", "ttyUSB0", "FT232R USB UART", "ftdi_sio", "",
                 {"0403", "6001", "A50285BI", "FTDI"}},
                // Ids in lower case, whatever case the file has.
                {"/dev/ttyUSB1", "ttyUSB1", "Adaptateur s\xC3\xA9rie \xE2\x84\x96" "1", "cp210x", "",
                 {"10c4", "ea60", {}, {}}},
                // Nothing of the hub above it, neither its product nor its maker.
                {"/dev/ttyUSB2", "ttyUSB2", "", "pl2303", "", {"067b", "2303", {}, {}}},
            }));
}

// What the port list and `ports --json` get: each entry with its adapter's details, from
// the one scan.
TEST_F(SysfsPortScan, PortsAsTheUserSeesThem) {
  EXPECT_EQ(serial::ScanPorts(sysfs.root()),
            (std::vector<DetectedPort>{
                {"/dev/ttyACM0: CDC ACM Modem", {"1546", "000a", {}, "u-blox"}},
                {"/dev/ttyS0: serial8250", {}},
                {"/dev/ttyUSB0: FT232R USB UART", {"0403", "6001", "A50285BI", "FTDI"}},
                {"/dev/ttyUSB1: Adaptateur s\xC3\xA9rie \xE2\x84\x96" "1", {"10c4", "ea60", {}, {}}},
                {"/dev/ttyUSB2: pl2303", {"067b", "2303", {}, {}}},
            }));
}

// A malformed id is no id; the other details stay.
TEST_F(SysfsPortScan, AnIdThatIsNoFourHexDigitsIsLeftOut) {
  const std::string adapter = "devices/pci0000:00/0000:00:14.0/usb1/1-1";
  for (const char* id : {"", "403", "04030", "0x40", "04g3"}) {
    sysfs.File(adapter + "/idVendor", std::string(id) + "\n");
    const auto devices = serial::ScanSerialDevices(sysfs.root());
    ASSERT_EQ(devices.at(3).kernelName, "ttyUSB0");
    EXPECT_EQ(devices.at(3).usb, (UsbDetails{{}, "6001", "A50285BI", "FTDI"})) << id;
  }
}

// A device unplugged during the scan leaves its class link pointing nowhere.
TEST_F(SysfsPortScan, SkipsATtyWhoseDeviceIsGone) {
  fs::remove_all(sysfs.root() / "devices/pci0000:00/0000:00:14.0/usb1/1-1");
  const std::vector<LinuxSerialDevice> devices = serial::ScanSerialDevices(sysfs.root());
  ASSERT_EQ(devices.size(), 5u);
  EXPECT_EQ(devices.front().kernelName, "ttyACM0");
  for (const LinuxSerialDevice& device : devices) EXPECT_NE(device.kernelName, "ttyUSB0");
}

TEST(SysfsPortScanWithoutTree, FindsNothing) {
  FakeSysfs empty;
  EXPECT_TRUE(serial::ScanSerialDevices(empty.root()).empty());
  EXPECT_TRUE(serial::ScanSerialDevices(empty.root() / "missing").empty());
}

}  // namespace
