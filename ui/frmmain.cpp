#include "ui/frmmain.h"

#include "ui/boxinside.h"
#include "ui/compactcombostyle.h"
#include "ui_frmmain.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

// The lamp pictures live in this static library; they must be registered before use. Outside
// any namespace, as the resource's registration function is.
static void loadLampPictures() {
    Q_INIT_RESOURCE(lamps);
}

using namespace ht2207k::core;

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Setting a box to the text it already shows would only lay the text out and paint it again
// (while polling, the request and most values repeat). It is set all the same where it would
// change something: the box has the focus, the user has edited it, or it is scrolled.
void setTextIfChanged(QLineEdit* box, const QString& text) {
    if (box->text() == text && !box->hasFocus() && !box->isModified())
        return;
    box->setText(text);
}

void setPlainTextIfChanged(QPlainTextEdit* box, const QString& text) {
    if (box->toPlainText() == text && !box->hasFocus() && !box->document()->isModified() &&
        box->verticalScrollBar()->value() == 0 && box->horizontalScrollBar()->value() == 0)
        return;
    box->setPlainText(text);
}

// A text layout drops its shaped glyphs once laid out, so showing the caret and painting would
// shape the text again each time. The received-data box is refilled on every reply; its blocks
// keep their glyphs until the text changes.
void keepShapedText(QPlainTextEdit* box) {
    QTextDocument* doc = box->document();
    QObject::connect(doc, &QTextDocument::contentsChange, box, [doc](int from, int, int added) {
        const QTextBlock last = doc->findBlock(from + added);
        for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next()) {
            b.layout()->setCacheEnabled(true);
            if (b == last)
                break;
        }
    });
}

} // namespace

frmMain::frmMain(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::frmMain>()),
      m_comboStyle(std::make_unique<CompactComboStyle>()), m_timer2(this) {
    loadLampPictures();
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(background);
    setAutoFillBackground(true);
    for (QGroupBox* box : {m_ui->Frame5, m_ui->Frame10, m_ui->Frame12, m_ui->Frame3})
        fillBoxInside(box);

    keepShapedText(m_ui->txtState);

    QFont unitFont(QStringLiteral("Arial"));
    unitFont.setPointSizeF(10.5);
    m_ui->lblDanWei_0->setFont(unitFont);
    m_ui->lblDanWei_3->setFont(unitFont);

    m_lineBoxes = {m_ui->txtStationID, m_ui->txtFunID,   m_ui->txtStartID, m_ui->txtDataLength,
                   m_ui->txtValue_0,   m_ui->txtValue_1, m_ui->txtValue_2, m_ui->txtValue_3,
                   m_ui->txtValue_4,   m_ui->txtValue_5, m_ui->txtValue_6, m_ui->txtValue_7,
                   m_ui->txtSetID_0,   m_ui->txtSetID_1, m_ui->txtTimerSet};

    // No port is selected until the startup selects one.
    m_ui->Combo1->setCurrentIndex(-1);
    keepTypingFromChoosing();
    m_ui->Combo1->view()->installEventFilter(this);

    m_timer2.setObjectName(QStringLiteral("Timer2"));
    m_timer2.setTimerType(Qt::PreciseTimer);
    connectControls();

    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    m_ui->txtFunID->setFocus();
}

frmMain::~frmMain() = default;

void frmMain::connectControls() {
    connect(m_ui->comDoOnce, &QPushButton::clicked, this, &frmMain::readDataPressed);
    connect(m_ui->cmdOneM, &QPushButton::clicked, this, &frmMain::startPollingPressed);
    connect(m_ui->cmdStopOnce, &QPushButton::clicked, this, &frmMain::stopPollingPressed);
    connect(m_ui->cmdReadAdd, &QPushButton::clicked, this, &frmMain::readAddressPressed);
    connect(m_ui->cmdChangeID, &QPushButton::clicked, this, &frmMain::changeAddressPressed);
    connect(m_ui->cmdCom, &QPushButton::clicked, this, &frmMain::openPortPressed);
    connect(m_ui->Command1, &QPushButton::clicked, this, &frmMain::closePortPressed);
    const std::array setButtons{m_ui->cmdSet_0, m_ui->cmdSet_1, m_ui->cmdSet_2,
                                m_ui->cmdSet_3, m_ui->cmdSet_4, m_ui->cmdSet_5};
    for (int n = 0; n < static_cast<int>(setButtons.size()); ++n)
        connect(setButtons[n], &QPushButton::clicked, this,
                [this, n] { emit setParameterPressed(n); });
    // activated, not currentIndexChanged: only the user's choice runs a handler.
    connect(m_ui->Combo1, &QComboBox::activated, this, &frmMain::portChosen);
    connect(m_ui->Combo2, &QComboBox::activated, this, &frmMain::baudChosen);
    connect(&m_timer2, &QTimer::timeout, this, &frmMain::timerExpired);
}

void frmMain::keepTypingFromChoosing() {
    // An editable combo box would choose the entry matching typed text when editing ends, or
    // complete and choose it; typing into the text line must choose nothing.
    for (QComboBox* combo :
         {m_ui->Combo1, m_ui->Combo2, m_ui->Combo3, m_ui->Combo4, m_ui->Combo5}) {
        combo->setStyle(m_comboStyle.get());
        combo->setCompleter(nullptr);
        disconnect(combo->lineEdit(), &QLineEdit::editingFinished, combo, nullptr);
    }
}

std::string frmMain::text(TextBox box) const {
    switch (box) {
    case TextBox::txtCommand:
        return utf8(m_ui->txtCommand->toPlainText());
    case TextBox::txtState:
        return utf8(m_ui->txtState->toPlainText());
    default:
        return utf8(m_lineBoxes.at(static_cast<std::size_t>(box))->text());
    }
}

void frmMain::setText(TextBox box, const std::string& text) {
    const QString value = qs(text);
    switch (box) {
    case TextBox::txtCommand:
        setPlainTextIfChanged(m_ui->txtCommand, value);
        break;
    case TextBox::txtState:
        setPlainTextIfChanged(m_ui->txtState, value);
        break;
    default:
        setTextIfChanged(m_lineBoxes.at(static_cast<std::size_t>(box)), value);
        break;
    }
}

std::string frmMain::caption(Label label) const {
    return utf8(label == Label::lblCounter ? m_ui->lblCounter->text()
                                           : m_ui->lblErrCounter->text());
}

void frmMain::setCaption(Label label, const std::string& caption) {
    (label == Label::lblCounter ? m_ui->lblCounter : m_ui->lblErrCounter)->setText(qs(caption));
}

void frmMain::showIndicator(IndicatorState state) {
    switch (state) {
    case IndicatorState::Connected:
        m_ui->imgConnected->raise();
        break;
    case IndicatorState::Busy:
        m_ui->ImgYellow->raise();
        break;
    case IndicatorState::NotConnected:
        m_ui->imgNotConnected->raise();
        break;
    }
}

void frmMain::messageBox(const std::string& text, MessageIcon icon, const std::string& title) {
    // The console's texts are Chinese, marked for the window's translation in the context
    // "core"; without a translation installed they are shown as they are.
    const auto translated = [](const std::string& chinese) {
        return QCoreApplication::translate("core", chinese.c_str());
    };
    QMessageBox box(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title.empty() ? windowTitle() : translated(title), translated(text),
                    QMessageBox::Ok, this);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

int frmMain::portListIndex() const {
    return m_ui->Combo1->currentIndex();
}

std::string frmMain::portListText(int index) const {
    return utf8(m_ui->Combo1->itemText(index));
}

void frmMain::selectPort(int index) {
    m_ui->Combo1->setCurrentIndex(index);
    emit portSelectedByConsole();
}

void frmMain::clearBaudList() {
    m_ui->Combo2->clear();
}

void frmMain::addBaud(const std::string& text) {
    m_ui->Combo2->addItem(qs(text));
}

std::string frmMain::baudListText(int index) const {
    return utf8(m_ui->Combo2->itemText(index));
}

std::string frmMain::baudListCurrentText() const {
    return utf8(m_ui->Combo2->currentText());
}

void frmMain::selectBaud(int index) {
    m_ui->Combo2->setCurrentIndex(index);
    emit baudSelectedByConsole();
}

void frmMain::setTimerInterval(int milliseconds) {
    m_timerInterval = milliseconds;
    applyTimer();
}

void frmMain::setTimerEnabled(bool enabled) {
    m_timerEnabled = enabled;
    applyTimer();
}

void frmMain::applyTimer() {
    // Interval 0 never expires (a Qt timer of 0 would fire on every pass of the event loop).
    if (!m_timerEnabled || m_timerInterval <= 0) {
        m_timer2.stop();
        return;
    }
    if (!m_timer2.isActive() || m_timer2.interval() != m_timerInterval)
        m_timer2.start(m_timerInterval);
}

void frmMain::setPortDescriber(std::function<QStringList(int count)> describe) {
    // Read when the list opens, not now: reading the system's port list costs start-up time
    // for tooltips nobody sees before then.
    m_describePorts = std::move(describe);
}

void frmMain::refreshPortTooltips() {
    if (!m_describePorts)
        return;
    const QStringList tips = m_describePorts(m_ui->Combo1->count());
    for (int i = 0; i < m_ui->Combo1->count() && i < tips.size(); ++i)
        m_ui->Combo1->setItemData(i, tips.at(i), Qt::ToolTipRole);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->Combo1->view() && event->type() == QEvent::Show)
        refreshPortTooltips();
    return QWidget::eventFilter(watched, event);
}
