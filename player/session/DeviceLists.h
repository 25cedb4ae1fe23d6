// The capture devices and the audio renderers the engine offers, listed on
// a thread of its own: the listing probes every device provider (about
// 15 ms, longer while other threads load libraries), and the first film
// need not wait for it. `listed` comes once, on the object's thread.
#pragma once

#include <QObject>
#include <QStringList>
#include <thread>

class TDeviceLists : public QObject {
    Q_OBJECT
  public:
    // Starts listing; the engine runs until this object goes.
    explicit TDeviceLists(QObject* parent = nullptr);
    // Waits for the listing; a result not delivered yet is dropped.
    ~TDeviceLists() override;
    TDeviceLists(const TDeviceLists&) = delete;
    TDeviceLists& operator=(const TDeviceLists&) = delete;

  signals:
    void listed(const QStringList& captureDevices, const QStringList& audioRenderers);

  private:
    std::thread thread_;
};
