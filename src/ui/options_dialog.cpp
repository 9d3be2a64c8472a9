#include "ui/options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <exception>
#include <utility>

#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "ui/options_dialog_controls.h"
#include "ui/status_editor.h"
#include "ui/typing_limit.h"

namespace mvs {
namespace {

// The layout, in twips within the window.
constexpr int kWindowWidth = 8895;
constexpr int kWindowHeight = 5910;
constexpr int kButtonTop = 5415;
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 375;
constexpr int kFieldHeight = 285;
constexpr int kLabelHeight = 255;
constexpr int kLabelDrop = 45;  ///< a label sits this much lower than the field beside it
constexpr int kFontPointSize = 8;

constexpr int kComPortLength = 3;
constexpr int kComSettingsLength = 15;
constexpr int kAddressLength = 255;
constexpr int kPortLength = 5;
constexpr int kPasswordLength = 10;
constexpr int kTimeoutLength = 3;
constexpr int kDeviceLength = 255;

constexpr const char* kCaption = "Options";

/// The caption "Updating..." and the busy cursor while OK saves; both go back however the
/// save ends.
class BusyScope {
public:
    explicit BusyScope(QWidget& window) : window_(window) {
        window_.setWindowTitle(QStringLiteral("Updating..."));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyScope() {
        QApplication::restoreOverrideCursor();
        window_.setWindowTitle(QString::fromLatin1(kCaption));
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    BusyScope(BusyScope&&) = delete;
    BusyScope& operator=(BusyScope&&) = delete;

private:
    QWidget& window_;
};

QGroupBox* makeGroup(QWidget* window, const char* caption, QRect place) {
    auto* group = makeChild<QGroupBox>(window, QString::fromLatin1(caption));
    group->setGeometry(place);
    return group;
}

void addLabel(QWidget* group, const TwipScale& scale, const char* text, int left, int fieldTop,
              int width) {
    auto* label = makeChild<QLabel>(group, QString::fromLatin1(text));
    label->setGeometry(scale.rect(left, fieldTop + kLabelDrop, width, kLabelHeight));
}

SelectAllLineEdit* addField(QWidget* group, const char* name, QRect place, int limit) {
    auto* field = makeChild<SelectAllLineEdit>(group);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(place);
    limitTyping(*field, limit);
    return field;
}

QCheckBox* addCheck(QWidget* group, const char* name, const char* caption, QRect place) {
    auto* check = makeChild<QCheckBox>(group, QString::fromLatin1(caption));
    check->setObjectName(QString::fromLatin1(name));
    check->setGeometry(place);
    return check;
}

void showAsPassword(QLineEdit* field) {
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"
}

std::string textOf(const QLineEdit* field) {
    return toAnsi(field->text());
}

}  // namespace

Form2::Form2(Settings& running, Form2Services services, QWidget* owner)
    : QDialog(owner), running_(running), services_(std::move(services)) {
    if (!services_.listDevices) {
        services_.listDevices = [] { return listSerialDevices(); };
    }
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    // The places below are laid out for an 8 point face, as dialogs of this kind are.
    QFont face = font();
    face.setPointSize(kFontPointSize);
    setFont(face);

    const TwipScale scale = TwipScale::of(owner);
    setFixedSize(scale.pixels(kWindowWidth), scale.pixels(kWindowHeight));
    // Created in the order the Tab key visits them.
    buildComGroup(scale);
    buildServerGroup(scale);
    buildEmailGroup(scale);
    statusEditor_ = makeChild<StatusEditor>(this, running_, scale);
    statusEditor_->setGeometry(scale.rect(4200, 120, 4575, 4095));
    buildTimeoutGroup(scale);
    buildButtons(scale);
    loadFields();
}

void Form2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (centred_) {
        return;
    }
    // Centred on the screen with its frame, which is known once the window is shown.
    centred_ = true;
    if (const QScreen* shownOn = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(shownOn->availableGeometry().center());
        move(frame.topLeft());
    }
}

void Form2::buildComGroup(const TwipScale& scale) {
    QGroupBox* group = makeGroup(this, "COM Settings (connection to base radio)",
                                 scale.rect(120, 120, 3975, 1455));
    addLabel(group, scale, "Port:", 120, 360, 720);
    Text16_ = addField(group, "Text16", scale.rect(900, 360, 495, kFieldHeight), kComPortLength);
    addLabel(group, scale, "Device:", 1530, 360, 660);
    Combo1_ = makeChild<QComboBox>(group);
    Combo1_->setObjectName(QStringLiteral("Combo1"));
    Combo1_->setGeometry(scale.rect(2220, 345, 1635, 315));
    Combo1_->setEditable(true);
    Combo1_->setInsertPolicy(QComboBox::NoInsert);
    limitTyping(*Combo1_->lineEdit(), kDeviceLength);
    Combo1_->setToolTip(QStringLiteral("Serial device; leave empty for the port number's device"));
    addLabel(group, scale, "Settings:", 120, 720, 780);
    Text1_ = addField(group, "Text1", scale.rect(900, 720, 1695, kFieldHeight), kComSettingsLength);
    Check4_ = addCheck(group, "Check4", "Debug", scale.rect(120, 1110, 975, kLabelHeight));
    Check2_ = addCheck(group, "Check2", "Marvane Protocol Ver 2",
                       scale.rect(1215, 1110, 2640, kLabelHeight));
    connect(Text16_, &QLineEdit::textChanged, this, &Form2::showDefaultDevice);
}

void Form2::buildServerGroup(const TwipScale& scale) {
    QGroupBox* group = makeGroup(this, "Zantor Server", scale.rect(120, 1680, 3975, 1575));
    addLabel(group, scale, "IP Address:", 120, 360, 1035);
    Text2_ = addField(group, "Text2", scale.rect(1200, 360, 2655, kFieldHeight), kAddressLength);
    addLabel(group, scale, "Port:", 120, 720, 1035);
    Text7_ = addField(group, "Text7", scale.rect(1200, 720, 855, kFieldHeight), kPortLength);
    addLabel(group, scale, "Password:", 120, 1080, 1035);
    Text3_ = addField(group, "Text3", scale.rect(1200, 1080, 1695, kFieldHeight), kPasswordLength);
    showAsPassword(Text3_);
}

void Form2::buildEmailGroup(const TwipScale& scale) {
    QGroupBox* group = makeGroup(this, "Email Zantor Server", scale.rect(120, 3360, 3975, 1935));
    Check3_ = addCheck(group, "Check3", "Use separate server for email data",
                       scale.rect(120, 360, 3735, kLabelHeight));
    addLabel(group, scale, "IP Address:", 120, 720, 1035);
    Text8_ = addField(group, "Text8", scale.rect(1200, 720, 2655, kFieldHeight), kAddressLength);
    addLabel(group, scale, "Port:", 120, 1080, 1035);
    Text9_ = addField(group, "Text9", scale.rect(1200, 1080, 855, kFieldHeight), kPortLength);
    addLabel(group, scale, "Password:", 120, 1440, 1035);
    Text6_ = addField(group, "Text6", scale.rect(1200, 1440, 1695, kFieldHeight), kPasswordLength);
    showAsPassword(Text6_);
}

void Form2::buildTimeoutGroup(const TwipScale& scale) {
    QGroupBox* group = makeGroup(this, "Status Timeout", scale.rect(4200, 4320, 4575, 975));
    addLabel(group, scale, "Timeout (sec):", 240, 420, 1320);
    Text5_ = addField(group, "Text5", scale.rect(1620, 420, 615, kFieldHeight), kTimeoutLength);
}

void Form2::buildButtons(const TwipScale& scale) {
    Command3_ = makeChild<QPushButton>(this, QStringLiteral("&Defaults"));
    Command3_->setObjectName(QStringLiteral("Command3"));
    Command3_->setGeometry(scale.rect(120, kButtonTop, kButtonWidth, kButtonHeight));
    Command1_ = makeChild<QPushButton>(this, QStringLiteral("OK"));
    Command1_->setObjectName(QStringLiteral("Command1"));
    Command1_->setGeometry(scale.rect(6225, kButtonTop, kButtonWidth, kButtonHeight));
    Command1_->setDefault(true);
    Command2_ = makeChild<QPushButton>(this, QStringLiteral("Cancel"));
    Command2_->setObjectName(QStringLiteral("Command2"));
    Command2_->setGeometry(scale.rect(7560, kButtonTop, kButtonWidth, kButtonHeight));

    connect(Command1_, &QPushButton::clicked, this, &Form2::Command1_Click);
    // Cancel, Esc and the close box all leave settingsOK false.
    connect(Command2_, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3_, &QPushButton::clicked, this, &Form2::Command3_Click);
}

void Form2::loadFields() {
    const OptionsFields fields = optionsFieldsOf(running_);
    setWholeText(*Text7_, fromAnsi(fields.primaryPort));
    setWholeText(*Text3_, fromAnsi(fields.primaryPassword));
    setWholeText(*Text2_, fromAnsi(fields.primaryAddress));
    setWholeText(*Text9_, fromAnsi(fields.emailPort));
    setWholeText(*Text6_, fromAnsi(fields.emailPassword));
    setWholeText(*Text8_, fromAnsi(fields.emailAddress));
    setWholeText(*Text16_, fromAnsi(fields.comPort));
    setWholeText(*Text1_, fromAnsi(fields.comSettings));
    setWholeText(*Text5_, fromAnsi(fields.statusTimeout));
    Check2_->setChecked(fields.version2);
    Check3_->setChecked(fields.separateEmail);
    Check4_->setChecked(fields.debugMode);

    for (const SerialDevice& device : services_.listDevices()) {
        Combo1_->addItem(fromAnsi(device.path));
        if (!device.node.empty()) {
            Combo1_->setItemData(Combo1_->count() - 1, fromAnsi(device.node), Qt::ToolTipRole);
        }
    }
    setWholeText(*Combo1_->lineEdit(), fromAnsi(fields.comDevice));
    showDefaultDevice();
    settingsOK_ = false;
}

void Form2::showDefaultDevice() {
    // An empty device field means the port number's own device; show which one that is.
    const std::string port = textOf(Text16_);
    QString placeholder;
    if (!checkOptionsField(OptionsField::ComPort, port)) {
        Settings withPort;
        withPort.comPort =
            static_cast<std::int16_t>(optionsFieldNumber(OptionsField::ComPort, port).value_or(1));
        placeholder = fromAnsi(serialDevicePath(withPort));
    }
    Combo1_->lineEdit()->setPlaceholderText(placeholder);
}

OptionsFields Form2::fields() const {
    OptionsFields fields;
    fields.comPort = textOf(Text16_);
    fields.comSettings = textOf(Text1_);
    fields.comDevice = toAnsi(Combo1_->currentText());
    fields.debugMode = Check4_->isChecked();
    fields.version2 = Check2_->isChecked();
    fields.primaryAddress = textOf(Text2_);
    fields.primaryPort = textOf(Text7_);
    fields.primaryPassword = textOf(Text3_);
    fields.separateEmail = Check3_->isChecked();
    fields.emailAddress = textOf(Text8_);
    fields.emailPort = textOf(Text9_);
    fields.emailPassword = textOf(Text6_);
    fields.statusTimeout = textOf(Text5_);
    return fields;
}

QLineEdit* Form2::lineEditOf(OptionsField field) const {
    switch (field) {
        case OptionsField::ComPort:
            return Text16_;
        case OptionsField::ComSettings:
            return Text1_;
        case OptionsField::ComDevice:
            return Combo1_->lineEdit();
        case OptionsField::PrimaryAddress:
            return Text2_;
        case OptionsField::PrimaryPort:
            return Text7_;
        case OptionsField::PrimaryPassword:
            return Text3_;
        case OptionsField::EmailAddress:
            return Text8_;
        case OptionsField::EmailPort:
            return Text9_;
        case OptionsField::EmailPassword:
            return Text6_;
        case OptionsField::StatusTimeout:
            return Text5_;
    }
    return Text16_;  // not reached: every field is listed above
}

void Form2::info(const std::string& message) {
    if (services_.showInfo) {
        services_.showInfo(this, message, true);
    } else if (services_.beep) {
        services_.beep(Beep::Exclamation);
    }
}

void Form2::refuse(const OptionsRejection& rejection) {
    QLineEdit* field = lineEditOf(rejection.field);
    switch (rejection.problem) {
        case OptionsProblem::EmptyField:
            if (services_.beep) {
                services_.beep(Beep::Exclamation);
            }
            field->setFocus(Qt::OtherFocusReason);
            break;
        case OptionsProblem::InvalidNumber:
            info(rejection.message);
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            break;
        case OptionsProblem::SameEmailServer:
            info(rejection.message);
            break;
    }
}

void Form2::save(const OptionsFields& accepted) {
    const BusyScope busy(*this);
    try {
        applyOptions(accepted, running_);
        statusEditor_->saveInto(running_);
        // One replacement of the file with every key in order; the store logs a failure.
        savedToFile_ = services_.save(running_);
    } catch (const std::exception& error) {
        services_.log.addText1("<ERROR> Options (" + std::string(error.what()) + ")");
        savedToFile_ = false;
    }
}

void Form2::Command1_Click() {
    statusEditor_->storeRows();
    const OptionsFields accepted = fields();
    if (const auto rejection = checkOptions(accepted)) {
        refuse(*rejection);
        return;
    }
    save(accepted);
    if (!savedToFile_) {
        // The edit is in use, but the next start would silently go back to the old file.
        info(kSettingsNotSavedText);
    }
    settingsOK_ = true;
    accept();
}

void Form2::Command3_Click() {
    for (const SettingRow& row : settingRows()) {
        if (row.resetByDefaults && row.field) {
            setWholeText(*lineEditOf(*row.field), fromAnsi(std::string(row.defaultValue)));
        }
    }
    Check2_->setEnabled(true);
}

}  // namespace mvs
