#include "serial/serial_devices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "serial/ser_comm.h"

namespace mvs {

std::ostream& operator<<(std::ostream& out, const SerialDevice& device) {
    out << device.path;
    if (!device.node.empty()) {
        out << " -> " << device.node;
    }
    return out;
}

namespace {

namespace fs = std::filesystem;

/// A temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "mvs-devices-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = fs::canonical(pattern);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&&) = delete;
    TempDir& operator=(TempDir&&) = delete;
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

/// A /dev and /sys of our own.
class FakeDeviceTree : public ::testing::Test {
protected:
    FakeDeviceTree() {
        roots.dev = base_.path() / "dev";
        roots.sys = base_.path() / "sys";
        fs::create_directories(roots.dev / "serial" / "by-id");
        fs::create_directories(roots.sys / "class" / "tty");
    }

    void node(const std::string& name) const { std::ofstream(roots.dev / name).put('\0'); }
    /// The kernel's report of the UART behind ttyS<n>: 0 when there is none.
    void uartType(int index, int type) const {
        const fs::path dir = roots.sys / "class" / "tty" / ("ttyS" + std::to_string(index));
        fs::create_directories(dir);
        std::ofstream(dir / "type") << type << '\n';
    }
    void byId(const std::string& name, const std::string& target) const {
        fs::create_symlink(target, roots.dev / "serial" / "by-id" / name);
    }
    [[nodiscard]] std::string dev(const std::string& name) const {
        return (roots.dev / name).string();
    }

private:
    TempDir base_;

protected:
    DeviceRoots roots;
};

TEST_F(FakeDeviceTree, OnlyTtySPortsWithAUartCount) {
    node("ttyS0");
    uartType(0, 4);
    node("ttyS1");
    uartType(1, 0);  // a reserved line with no hardware
    node("ttyS2");   // no report from the kernel, and the node is no serial line
    uartType(3, 4);  // a UART without a node
    node("ttyS10");
    uartType(10, 4);
    node("ttyS254");
    uartType(254, 4);
    node("ttyS255");  // beyond COM255
    uartType(255, 4);

    const std::string map = serCOMM::enumeratePorts(roots);
    ASSERT_EQ(map.size(), 255U);
    std::vector<std::size_t> present;
    for (std::size_t i = 0; i < map.size(); ++i) {
        ASSERT_TRUE(map[i] == '\0' || map[i] == '\1') << "character " << i + 1;
        if (map[i] == '\1') {
            present.push_back(i + 1);
        }
    }
    EXPECT_EQ(present, (std::vector<std::size_t>{1, 11, 255}));
}

TEST_F(FakeDeviceTree, ListsTheSerialDevicesInOrder) {
    for (const char* name : {"ttyS0", "ttyS1", "ttyS12", "ttyUSB10", "ttyUSB2", "ttyUSB0",
                             "ttyACM0", "ttyUSBx", "tty0", "ttyS", "console"}) {
        node(name);
    }
    uartType(0, 4);
    uartType(1, 0);
    uartType(12, 4);
    byId("usb-FTDI_FT232R_A1-if00-port0", "../../ttyUSB2");
    byId("usb-Acme_Modem-if00", "../../ttyACM0");
    byId("usb-Gone-if00-port0", "../../ttyUSB7");  // its adapter has been pulled out

    const std::vector<SerialDevice> expected = {
        {dev("ttyS0"), ""},
        {dev("ttyS12"), ""},
        {dev("ttyUSB0"), ""},
        {dev("ttyUSB2"), ""},
        {dev("ttyUSB10"), ""},
        {dev("ttyACM0"), ""},
        {dev("serial/by-id/usb-Acme_Modem-if00"), dev("ttyACM0")},
        {dev("serial/by-id/usb-FTDI_FT232R_A1-if00-port0"), dev("ttyUSB2")},
    };
    EXPECT_EQ(listSerialDevices(roots), expected);
}

TEST_F(FakeDeviceTree, AnEmptyTreeHasNoPorts) {
    fs::remove_all(roots.dev);
    EXPECT_TRUE(listSerialDevices(roots).empty());
    EXPECT_EQ(serCOMM::enumeratePorts(roots), std::string(255, '\0'));
}

TEST(SerialDevicePath, IsTheDeviceKeyOrTheTtySOfThePortNumber) {
    Settings s = Settings::defaults();
    EXPECT_EQ(serialDevicePath(s), "/dev/ttyS0");
    s.comPort = 4;
    EXPECT_EQ(serialDevicePath(s), "/dev/ttyS3");
    s.comDevice = "/dev/serial/by-id/usb-FTDI-if00";
    EXPECT_EQ(serialDevicePath(s), "/dev/serial/by-id/usb-FTDI-if00");
}

}  // namespace
}  // namespace mvs
