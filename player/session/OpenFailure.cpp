/*
 * Turns an engine error code into a sentence for the cannot-play message, checking a local name on
 * disk before falling back to the code. Names holding "://" skip the disk checks and get
 * address-worded reasons for the format and graph errors. Capture devices use their own shorter
 * table, which first checks whether any device was listed.
 */
#include "OpenFailure.h"

#include <QFileInfo>

#include "nerla.h"

namespace corvane {

QString openFailureReason(const QString& name, int errorCode) {
    // A name with "://" is taken as an address, so QFileInfo is never asked about it.
    const bool address = name.contains(QLatin1String("://"));
    // Disk problems win over the engine's code: a missing "a.avi" reports "There is no such file."
    // whatever code came back.
    if (!address) {
        const QFileInfo file(name);
        if (!file.exists()) {
            return QStringLiteral("There is no such file.");
        }
        if (file.isDir()) {
            return QStringLiteral("It is a folder, not a media file.");
        }
        if (!file.isReadable()) {
            return QStringLiteral("The file cannot be read (no permission).");
        }
    }
    switch (errorCode) {
        case NERLA_ERROR_FORMAT:
            return address
                       ? QStringLiteral("The address is not one the player can open.")
                       : QStringLiteral("It is not a media file, or no decoder knows its format.");
        case NERLA_ERROR_GRAPH:
            return address ? QStringLiteral(
                                 "The address could not be reached (network), or holds no media.")
                           : QStringLiteral("It holds no stream the player can decode.");
        case NERLA_ERROR_NOAUDIO:
        case NERLA_ERROR_NOVIDEO:
            return QStringLiteral("It has neither sound nor picture the player can play.");
        case NERLA_ERROR_DEVICE:
            return QStringLiteral("No sound or video output could be opened.");
        case NERLA_ERROR_MEMORY:
            return QStringLiteral("There is not enough memory.");
        case NERLA_ERROR_INIT:
            return QStringLiteral("The media engine is not running.");
        // Codes not handled above still give a message, with the number in it.
        default:
            return QStringLiteral("The media engine gave error code %1.").arg(errorCode);
    }
}

QString deviceFailureReason(int number, int errorCode) {
    // A number of 0 or below means no device was listed, so the error code is not looked at.
    if (number <= 0) {
        return QStringLiteral("No video capture device was found.");
    }
    switch (errorCode) {
        case NERLA_ERROR_DEVICE:
            return QStringLiteral("The device is gone, or busy with another program.");
        case NERLA_ERROR_INIT:
            return QStringLiteral("The media engine is not running.");
        default:
            return QStringLiteral("The media engine gave error code %1.").arg(errorCode);
    }
}

}  // namespace corvane
