/*
 * Publishes taskbar progress on the session bus as launcher-entry Update signals, and draws
 * overlay badges into a window's icon. The setters store the flag, value and maximum, then Send
 * builds Properties and emits only when connected and when the map differs from the last one sent.
 * When the watched launcher service registers, that cache is cleared so the next Send goes out
 * again. The adaptor answers Query from the same Properties. HrInit has to run first, because Send
 * does nothing until it has connected.
 */
#include "DesktopTaskbar.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace {

const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");

}  // namespace

QIcon iconWithOverlay(const QIcon& base, const QIcon& overlay) {
    if (overlay.isNull()) {
        return base;
    }
    QIcon result;
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        if (!base.isNull()) {
            base.paint(&painter, 0, 0, size, size);
        }
        // The badge is half the icon, at least 8 pixels: 16 gives 8 and 48 gives 24. It is drawn
        // in the bottom right corner.
        const int badge = std::max(size / 2, 8);
        overlay.paint(&painter, size - badge, size - badge, badge, badge);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

TDesktopTaskbarList::TDesktopTaskbarList(QObject* parent) : QObject(parent) {
    new TLauncherEntryAdaptor(this);
}

TDesktopTaskbarList::~TDesktopTaskbarList() {
    if (registered_) {
        QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(kPath));
    }
}

bool TDesktopTaskbarList::HrInit() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // connected_ stops a second registration. While the bus is down this returns false, and a
    // later call can try again.
    if (!connected_ && bus.isConnected()) {
        connected_ = true;
        // Without the Query object (its path taken) the signals still go out.
        registered_ =
            bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportAdaptors);
        watcher_ = new QDBusServiceWatcher(QString::fromLatin1(kLauncherService), bus,
                                           QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            // Emptying the cache makes the next Send go out even if nothing has changed.
            sent_.clear();
            emit taskbarCreated();
        });
    }
    return connected_;
}

QVariantMap TDesktopTaskbarList::Properties() const {
    // The launcher entry has no indeterminate bar: that state shows none.
    const bool visible = flag_ & (TBPF_NORMAL | TBPF_ERROR | TBPF_PAUSED);
    QVariantMap properties;
    properties.insert(QStringLiteral("progress-visible"), visible);
    // Example: a value of 30 with a maximum of 120 gives 0.25, a value above the maximum gives
    // 1.0, and a maximum of 0 gives 0.
    properties.insert(
        QStringLiteral("progress"),
        visible && maximum_ > 0 ? std::clamp(double(value_) / double(maximum_), 0.0, 1.0) : 0.0);
    properties.insert(QStringLiteral("urgent"), bool(flag_ & TBPF_ERROR));
    return properties;
}

void TDesktopTaskbarList::Send() {
    const QVariantMap properties = Properties();
    if (!connected_ || properties == sent_) {
        return;
    }
    sent_ = properties;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), kInterface,
                                                     QStringLiteral("Update"));
    signal << QString::fromLatin1(kApplication) << properties;
    QDBusConnection::sessionBus().send(signal);
}

void TDesktopTaskbarList::SetProgressState(QWidget*, uint32_t flag) {
    flag_ = flag;
    Send();
}

void TDesktopTaskbarList::SetProgressValue(QWidget*, uint64_t value, uint64_t maximum) {
    value_ = value;
    maximum_ = maximum;
    Send();
}

void TDesktopTaskbarList::SetOverlayIcon(QWidget* window, const QIcon& icon) {
    if (!window) {
        return;
    }
    // The window's clean icon is remembered once per window, so each overlay is drawn over it
    // rather than over the last overlay, and a null overlay puts the clean icon back.
    if (iconWindow_ != window) {
        iconWindow_ = window;
        ownIcon_ = window->windowIcon();
    }
    window->setWindowIcon(iconWithOverlay(ownIcon_, icon));
}

void TDesktopTaskbarList::ThumbBarAddButtons(QWidget*, const QList<TThumbButtonInfo>& buttons) {
    buttons_ = buttons;
}

void TDesktopTaskbarList::ThumbBarUpdateButtons(QWidget*, const QList<TThumbButtonInfo>& buttons) {
    buttons_ = buttons;
}

TLauncherEntryAdaptor::TLauncherEntryAdaptor(TDesktopTaskbarList* parent)
    : QDBusAbstractAdaptor(parent), taskbar_(*parent) {}

QString TLauncherEntryAdaptor::Query(QVariantMap& properties) {
    properties = taskbar_.Properties();
    return QString::fromLatin1(TDesktopTaskbarList::kApplication);
}
