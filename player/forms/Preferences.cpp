/*
 * Builds the preferences dialog: a column of page buttons and action buttons on the left, and a
 * stack of six pages on the right. Each check box writes straight into state_ through a bool
 * member pointer, while the combo boxes either call a handlers_ method, which works on the same
 * state_ and the decoder plug-in, or set a state_ field directly. Each time the dialog is shown,
 * ShowState copies state_ back into the controls with their signals blocked, so this does not call
 * the handlers again. The Updates page starts an update check through updateCheck_ and shows its
 * answer or failure text.
 */
#include "Preferences.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "session/ProductPages.h"
#include "session/UpdateFile.h"

namespace {

// The button at each position shows the page added at that position in the constructor, and
// ShowPage and currentPage match pages by these names, so both lists must stay in the same order.
const char* const kPages[] = {"Player", "Audio", "Video", "Language", "Playlist", "Updates"};

QComboBox* list(const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    return box;
}

}  // namespace

// A null plugin makes the handlers use the library's default plug-in instead.
TPreferences::TPreferences(QWidget* parent, IDecoderPlugin* plugin)
    : QDialog(parent), handlers_(state_, plugin ? *plugin : corvane::velmarcPlugin()) {
    setObjectName(QStringLiteral("Preferences"));
    setWindowTitle(QStringLiteral("Tavvo-Video Player : Preferences"));
    setFixedSize(640, 355);
    // Entry 0 is always the default device, so a renderer index N above zero refers to the (N-1)th
    // name in the list.
    renderers_ << QStringLiteral("Default Audio Device") << corvane::audioRendererNames();
    handlers_.ProbeHardwareDecoders();

    auto* layout = new QHBoxLayout(this);
    auto* column = new QVBoxLayout;
    auto* group = new QButtonGroup(this);
    pages_ = new QStackedWidget(this);
    for (const char* name : kPages) {
        auto* button = new QPushButton(QString::fromLatin1(name), this);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("Page") + QString::fromLatin1(name));
        group->addButton(button);
        column->addWidget(button);
        pageButtons_ << button;
        // Read after appending, so it is this button's own position: "Player" gets 0 and "Audio"
        // gets 1, the second page of the stack.
        const int index = static_cast<int>(pageButtons_.size()) - 1;
        connect(button, &QPushButton::clicked, pages_,
                [this, index] { pages_->setCurrentIndex(index); });
    }
    // Matches the stack, which shows page 0 until a button is clicked.
    pageButtons_.first()->setChecked(true);
    column->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    // Ok only closes: each change has already been applied when its control changed.
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    auto* defaults = new QPushButton(QStringLiteral("Defaults"), this);  // no action
    auto* about = new QPushButton(QStringLiteral("About"), this);
    connect(about, &QPushButton::clicked, this, [this] {
        QMessageBox::information(this, QStringLiteral("关于"),
                                 QStringLiteral("Tavvo-Video Player\nVersion 1.6"));
    });
    auto* contact = new QPushButton(QStringLiteral("Contact Us"), this);
    connect(contact, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(corvane::contactPage()); });
    for (QPushButton* button : {ok, defaults, about, contact}) {
        column->addWidget(button);
    }
    layout->addLayout(column);

    pages_->addWidget(PlayerPage());
    pages_->addWidget(AudioPage());
    pages_->addWidget(VideoPage());
    pages_->addWidget(LanguagePage());
    pages_->addWidget(PlaylistPage());
    pages_->addWidget(UpdatesPage());
    layout->addWidget(pages_, 1);
}

// Binds a check box to one bool of state_ and records the pair, so ShowState can later set the box
// from that field.
QCheckBox* TPreferences::Box(const QString& caption, bool TPreferencesState::*field,
                             QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    // toggled also fires when the box is set from code, which is why ShowState blocks the box's
    // signals while it does this.
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) { state_.*field = on; });
    boxes_ << std::pair{box, field};
    return box;
}

QWidget* TPreferences::PlayerPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->addWidget(Box(QStringLiteral("Allow multiple player instances"),
                          &TPreferencesState::MultiInstance, page));
    column->addWidget(
        Box(QStringLiteral("Start files in fullscreen"), &TPreferencesState::FullScreenMode, page));
    column->addWidget(Box(QStringLiteral("Check for updates at program startup"),
                          &TPreferencesState::Updates, page));
    column->addWidget(Box(QStringLiteral("Close player while fullscreen using ESC"),
                          &TPreferencesState::FullScreenClose, page));
    column->addStretch(1);
    return page;
}

QWidget* TPreferences::AudioPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    auto* mixing = new QGroupBox(QStringLiteral("Audio Mixing"), page);
    auto* mixingGrid = new QGridLayout(mixing);
    QCheckBox* enable =
        Box(QStringLiteral("Enable Mixing"), &TPreferencesState::EnableMixing, mixing);
    // A second connection on the same box: Qt calls slots in the order they were connected, so
    // Box's write to state_ happens before the handler runs.
    connect(enable, &QCheckBox::toggled, this,
            [this](bool on) { handlers_.EnableMixingChange(on); });
    matrix_ = list({QStringLiteral("Matrix None"), QStringLiteral("Matrix DOLBY"),
                    QStringLiteral("Matrix DOLBY PROLOGIC  II")},
                   mixing);
    connect(matrix_, &QComboBox::currentIndexChanged, this,
            [this](int index) { handlers_.AudioMatrixChange(index); });
    // Twelve entries, indices 0 to 11, passed to the handler as they are.
    layout_ = list({QStringLiteral("Mono"), QStringLiteral("Stereo"), QStringLiteral("2.1"),
                    QStringLiteral("3.1"), QStringLiteral("4.0"), QStringLiteral("4.1"),
                    QStringLiteral("5.0"), QStringLiteral("5.1"), QStringLiteral("6.0"),
                    QStringLiteral("6.1"), QStringLiteral("7.1"), QStringLiteral("Stereo Downmix")},
                   mixing);
    connect(layout_, &QComboBox::currentIndexChanged, this,
            [this](int index) { handlers_.AudioLayoutChange(index); });
    mixingGrid->addWidget(enable, 0, 0, 1, 2);
    mixingGrid->addWidget(new QLabel(QStringLiteral("Matrix"), mixing), 1, 0);
    mixingGrid->addWidget(matrix_, 1, 1);
    mixingGrid->addWidget(new QLabel(QStringLiteral("Layout"), mixing), 2, 0);
    mixingGrid->addWidget(layout_, 2, 1);

    auto* bitstreaming = new QGroupBox(QStringLiteral("Bitstreaming"), page);
    auto* bits = new QVBoxLayout(bitstreaming);
    bits->addWidget(Box(QStringLiteral("AC3"), &TPreferencesState::AC3Bitstream, bitstreaming));
    bits->addWidget(Box(QStringLiteral("EAC3"), &TPreferencesState::EAC3Bitstream, bitstreaming));
    bits->addWidget(
        Box(QStringLiteral("TRUEHD"), &TPreferencesState::TRUEHDBitstream, bitstreaming));
    bits->addWidget(Box(QStringLiteral("DTS"), &TPreferencesState::DTSBitstream, bitstreaming));
    bits->addWidget(Box(QStringLiteral("DTSHD"), &TPreferencesState::DTSHDBitstream, bitstreaming));

    auto* output = new QGroupBox(QStringLiteral("Audio Renderer"), page);
    auto* outputColumn = new QVBoxLayout(output);
    renderer_ = list(renderers_, output);
    // The index passed includes the default entry at 0.
    connect(renderer_, &QComboBox::currentIndexChanged, this,
            [this](int index) { handlers_.AudioRendererChange(index); });
    outputColumn->addWidget(renderer_);

    grid->addWidget(mixing, 0, 0);
    grid->addWidget(bitstreaming, 0, 1, 2, 1);
    grid->addWidget(output, 1, 0);
    grid->addWidget(Box(QStringLiteral("Disable Build-in audio decoder"),
                        &TPreferencesState::DisableAudioDec, page),
                    2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* TPreferences::VideoPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    auto* acceleration = new QGroupBox(QStringLiteral("Video Hardware Accelaration"), page);
    auto* row = new QHBoxLayout(acceleration);
    decoder_ = list({QStringLiteral("Software Decoder"), QStringLiteral("CUDA Decoder"),
                     QStringLiteral("DXVA2 Decoder"), QStringLiteral("Intel Quick Sync")},
                    acceleration);
    availability_ = new QLabel(QStringLiteral("Available"), acceleration);
    // The handler runs first, then the label shows whether the chosen decoder is available.
    connect(decoder_, &QComboBox::currentIndexChanged, this, [this](int index) {
        handlers_.VideoDecoderChange(index);
        ShowDecoderAvailability();
    });
    row->addWidget(decoder_, 1);
    row->addWidget(availability_);
    column->addWidget(acceleration);
    column->addWidget(Box(QStringLiteral("Disable Build-in video decoder"),
                          &TPreferencesState::DisableVideoDec, page));
    column->addStretch(1);
    return page;
}

QWidget* TPreferences::LanguagePage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    auto* languages = new QListWidget(page);
    languages->addItem(QStringLiteral("English"));
    languages->setCurrentRow(0);
    column->addWidget(languages, 1);
    column->addWidget(new QPushButton(QStringLiteral("Apply"), page), 0,
                      Qt::AlignRight);  // no action
    return page;
}

QWidget* TPreferences::PlaylistPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->addWidget(Box(QStringLiteral("Save Playlist when application exit"),
                          &TPreferencesState::SavePlaylist, page));
    column->addWidget(Box(QStringLiteral("Load Playlist when application start"),
                          &TPreferencesState::LoadPlaylist, page));
    column->addWidget(new QLabel(QStringLiteral("Items Type in playlist when added:"), page));
    itemsType_ =
        list({QStringLiteral("Not set (The input time will be chosen while playing)"),
              QStringLiteral("The source is 2D"), QStringLiteral("The source is Side-By-Side(SBS)"),
              QStringLiteral("The source is top-bottom")},
             page);
    connect(itemsType_, &QComboBox::currentIndexChanged, this,
            [this](int index) { state_.PlaylistItems = index; });
    column->addWidget(itemsType_);
    column->addStretch(1);
    return page;
}

QWidget* TPreferences::UpdatesPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Current version: "), page));
    row->addWidget(new QLabel(QStringLiteral("1.6(10.08.2013)"), page));
    row->addStretch(1);
    checkButton_ = new QPushButton(QStringLiteral("Check for updates"), page);
    connect(checkButton_, &QPushButton::clicked, this, [this] { CheckForUpdates(); });
    row->addWidget(checkButton_);
    column->addLayout(row);
    updateText_ = new QPlainTextEdit(QStringLiteral("No updates found"), page);
    updateText_->setObjectName(QStringLiteral("UpdateText"));
    updateText_->setReadOnly(true);
    column->addWidget(updateText_, 1);
    downloadButton_ = new QPushButton(QStringLiteral("Download new version"), page);
    downloadButton_->setEnabled(false);
    connect(downloadButton_, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(corvane::downloadPage()); });
    column->addWidget(downloadButton_, 0, Qt::AlignRight);

    // The check button was disabled in CheckForUpdates and is enabled again when the check
    // finishes, whatever its result.
    connect(&updateCheck_, &TUpdateCheck::answered, this, &TPreferences::UpdateAnswered);
    connect(&updateCheck_, &TUpdateCheck::failed, this, &TPreferences::UpdateFailed);
    connect(&updateCheck_, &TUpdateCheck::finished, this,
            [this] { checkButton_->setEnabled(true); });
    return page;
}

void TPreferences::SetAudioRenderers(const QStringList& names) {
    renderers_ = QStringList{QStringLiteral("Default Audio Device")} + names;
    // Blocked so that clear(), which sets the index to -1, and addItems do not pass short-lived
    // indices to the handler.
    const QSignalBlocker quiet(renderer_);
    renderer_->clear();
    renderer_->addItems(renderers_);
    // The settings may have chosen a device before the list came.
    renderer_->setCurrentIndex(
        std::clamp(state_.AudioRenderer, 0, static_cast<int>(renderers_.size()) - 1));
}

void TPreferences::CheckForUpdates(bool silent) {
    // Disabled until updateCheck_ emits finished, so only one check runs at a time.
    checkButton_->setEnabled(false);
    updateCheck_.Run(silent);
}

// Brings the dialog to the front, starts the check and switches to the Updates page, where its
// result appears.
void TPreferences::CheckForUpdatesFromMenu() {
    show();
    raise();
    activateWindow();
    CheckForUpdates();
    ShowPage(QStringLiteral("Updates"));
}

void TPreferences::UpdateAnswered(const QString& text) {
    const std::optional<corvane::UpdateAnswer> answer = corvane::readUpdateFile(text);
    // When the text is not an update file, the page keeps its previous text and the download
    // button keeps its previous state.
    if (!answer) {
        return;  // not an update file
    }
    // Plain text throughout: the notes come from the network.
    updateText_->setPlainText(answer->pageText);
    // Download is offered only when the answer reports a newer version.
    downloadButton_->setEnabled(answer->newer);
    if (!answer->newer) {
        return;
    }
    // Parented to the dialog and deleted on close, so each new-version answer creates a fresh box.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Updates"),
                                answer->announcement, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("NewVersionBox"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window still ends the player with the box open.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->setWindowModality(Qt::NonModal);  // the player stays usable, and closable
    box->show();
}

void TPreferences::UpdateFailed(const QString& reason) {
    updateText_->setPlainText(corvane::updateCheckFailedText(reason));
}

void TPreferences::ShowDecoderAvailability() {
    availability_->setText(handlers_.decoderAvailable() ? QStringLiteral("Available")
                                                        : QStringLiteral("N/A"));
}

// Writes state_ into the controls only; no handler is called.
void TPreferences::ShowState() {
    // Only the controls change: the engine and the plug-in have these already.
    for (const auto& [box, field] : boxes_) {
        const QSignalBlocker quiet(box);
        box->setChecked(state_.*field);
    }
    // An index outside the box's range clears the selection instead: AudioLayout 12 on the
    // twelve-item list gives -1.
    const auto select = [](QComboBox* box, int index) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    };
    select(matrix_, state_.AudioMatrix);
    select(layout_, state_.AudioLayout);
    select(renderer_, state_.AudioRenderer);
    select(decoder_, state_.VideoDecoder);
    select(itemsType_, state_.PlaylistItems);
    ShowDecoderAvailability();
}

// Compares each name with the button texts; a name that matches no button changes nothing.
void TPreferences::ShowPage(const QString& name) {
    for (int i = 0; i < static_cast<int>(pageButtons_.size()); ++i) {
        if (pageButtons_[i]->text() == name) {
            pageButtons_[i]->setChecked(true);
            pages_->setCurrentIndex(i);
        }
    }
}

QString TPreferences::currentPage() const {
    // The page name is read back from the button at the stack's current index.
    return pageButtons_.value(pages_->currentIndex())->text();
}

void TPreferences::showEvent(QShowEvent* event) {
    // Called on every show, so the controls reflect state_ as it stands then.
    ShowState();
    // Centred on the desktop (the main window's screen) when first shown.
    if (!centred_) {
        centred_ = true;
        const QWidget* anchor = parentWidget() ? parentWidget() : this;
        if (const QScreen* desktop = anchor->screen()) {
            // Aligns the dialog's centre with the centre of the screen's free area: a 1920x1040
            // free area at the origin has its centre at (959, 519), and the 640x355 dialog's rect
            // centre is (319, 177), so the dialog moves to (640, 342).
            move(desktop->availableGeometry().center() - rect().center());
        }
    }
    QDialog::showEvent(event);
}
