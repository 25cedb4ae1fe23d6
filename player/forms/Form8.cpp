#include "Form8.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "session/PlaylistFile.h"

TForm8::TForm8(QWidget* parent, OpenFileProc openFile, AskLayoutProc askLayout)
    : QWidget(parent, Qt::Window),
      list_(new QListWidget(this)),
      openFile_(std::move(openFile)),
      askLayout_(std::move(askLayout)) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Playlist"));
    list_->setObjectName(QStringLiteral("ListBox1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    resize(360, 420);
}

void TForm8::LoadPlaylistFile(const QString& path) {
    for (const corvane::PlaylistEntry& entry : corvane::readPlaylistFile(path)) {
        list_->addItem(entry.path);
        types_ << QString::number(entry.type);
    }
}

bool TForm8::PlayEntry(int index) {
    if (index < 0 || index >= list_->count()) {
        return false;
    }
    itemIndex_ = index;
    list_->setCurrentRow(index);
    const std::optional<uint32_t> layout = corvane::layoutOfEntryType(types_.at(index).toInt());
    return openFile_(list_->item(index)->text(), layout ? *layout : askLayout_());
}
