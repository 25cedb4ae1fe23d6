// A taskbar that writes down what it was asked.
#pragma once

#include <QStringList>

#include "platform/TaskbarList.h"

struct TaskbarRecorder : ITaskbarList {
    // HrInit gives back present, so a test sets present to false to make initialisation report
    // failure.
    bool HrInit() override { return present; }
    void SetProgressState(QWidget*, uint32_t flag) override {
        // Each call appends one line to calls, in call order; SetProgressValue(w, 30, 100), for
        // example, adds "value 30/100".
        calls << QStringLiteral("state %1").arg(flag);
    }
    void SetProgressValue(QWidget*, uint64_t value, uint64_t maximum) override {
        calls << QStringLiteral("value %1/%2").arg(value).arg(maximum);
    }
    void SetOverlayIcon(QWidget*, const QIcon& icon) override {
        calls << (icon.isNull() ? QStringLiteral("no overlay") : QStringLiteral("overlay"));
    }
    void ThumbBarAddButtons(QWidget*, const QList<TThumbButtonInfo>& list) override {
        calls << QStringLiteral("add %1").arg(list.size());
        // Adding and updating both replace buttons, so it holds only the most recent list.
        buttons = list;
    }
    void ThumbBarUpdateButtons(QWidget*, const QList<TThumbButtonInfo>& list) override {
        calls << QStringLiteral("update %1").arg(list.size());
        buttons = list;
    }
    bool present = true;
    QStringList calls;
    QList<TThumbButtonInfo> buttons;
};
