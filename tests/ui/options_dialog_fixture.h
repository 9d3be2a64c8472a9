#pragma once
// A settings file in a folder of its own, the running settings loaded from it, and an Options
// dialog on it whose information dialog, beeps and device list are recorded or scripted.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings/password.h"
#include "core/settings/settings.h"
#include "core/settings/settings_store.h"
#include "fakes/settings_file_keys.h"
#include "fakes/temp_dir.h"
#include "posix/posix_file_store.h"
#include "ui/options_dialog.h"

namespace mvs::test {

/// Keeps every log line, and calls a hook as each one arrives.
class HookedLog : public LogSink {
public:
    void addText1(const std::string& text) override {
        lines.push_back(text);
        if (onLine) {
            onLine(text);
        }
    }
    std::vector<std::string> lines;
    std::function<void(const std::string&)> onLine;
};

struct InfoCall {
    QWidget* owner;
    std::string message;
    bool beep;
};

/// Replaces a field's text the way an operator does: focus, select all, type.
inline void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

class Form2Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteSettingPass(store, key, "Server", "Password", "secret"));
        running = loadSettings(store, key);
    }

    void TearDown() override {
        dialog.reset();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor was left on";
    }

    Form2Services services() {
        return {
            [this](const Settings& settings) { return saveSettings(*dialogStore, key, settings); },
            log,
            [this](QWidget* owner, const std::string& message, bool beep) {
                infos.push_back({owner, message, beep});
            },
            [this](Beep kind) { beeps.push_back(kind); }, [this] { return devices; }};
    }

    /// Opens the dialog on the running settings, shown and active as the operator sees it.
    void open() {
        dialog = std::make_unique<Form2>(running, services());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }

    /// Opens a new dialog on the settings the file holds now, as the next start would.
    void reopenFromFile() {
        dialog.reset();
        running = loadSettings(store, key);
        open();
    }

    template <class Widget = QLineEdit>
    Widget* control(const char* name) {
        auto* widget = dialog->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* field(const char* name) { return control<QLineEdit>(name); }

    void clickOk() { QTest::mouseClick(control<QPushButton>("Command1"), Qt::LeftButton); }

    [[nodiscard]] std::string fileText() const { return readFile(file); }

    TempDir dir;
    std::filesystem::path file = dir / "mvSource.ini";
    HookedLog log;
    PosixFileStore files;
    SettingsStore store{file, log, files};
    SettingsStore* dialogStore = &store;  ///< the settings file the dialog writes
    PasswordKey key = PasswordKey::factoryDefault();
    Settings running;
    std::vector<InfoCall> infos;
    std::vector<Beep> beeps;
    std::vector<SerialDevice> devices;
    std::unique_ptr<Form2> dialog;
};

}  // namespace mvs::test
