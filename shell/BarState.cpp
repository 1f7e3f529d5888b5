/*
 * Saves the main window's docking state as Base64 text beside its bar ids, and returns it on
 * loading only if each saved id is still known.
 */
#include "shell/BarState.h"

#include <QMainWindow>
#include <QStringList>
#include <vector>

#include "core/settings.h"
#include "document/engine/preferences.h"

namespace {

constexpr char kStateValue[] = "State";
constexpr char kBarsValue[] = "Bars";

QByteArray ReadText(const char* name) {
    // The first call asks only for the size; 1 or less means no text beyond the terminator.
    const int size = ReadRegString(kAppName, kBarStateSection, name, "", nullptr, 0);
    if (size <= 1) return {};
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    const int length = ReadRegString(kAppName, kBarStateSection, name, "", buffer.data(), size);
    return QByteArray(buffer.data(), length);
}

}  // namespace

void SaveBarState(QMainWindow& frame, const QList<int>& barIds) {
    QStringList ids;
    for (int id : barIds) ids << QString::number(id);
    WriteRegString(kAppName, kBarStateSection, kBarsValue, ids.join(',').toLatin1().constData());
    WriteRegString(kAppName, kBarStateSection, kStateValue,
                   frame.saveState().toBase64().constData());
}

QByteArray LoadUsableBarState(const QList<int>& barIds) {
    const QByteArray state = QByteArray::fromBase64(ReadText(kStateValue));
    if (state.isEmpty()) return {};
    // Splitting an empty text yields one empty item, which fails the number conversion, so a state
    // without its id list is refused too.
    for (const QByteArray& id : ReadText(kBarsValue).split(',')) {
        bool ok = false;
        const int value = id.toInt(&ok);
        if (!ok || !barIds.contains(value)) return {};
    }
    return state;
}
