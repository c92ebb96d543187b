#include "ui/engine/renderer_memory.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>

#include <optional>
#include <string>

#include "core/platform/file_io.h"

namespace renderer_memory {

namespace {

std::string CachePath() {
    return platform::XdgFolder("XDG_CACHE_HOME", ".cache") + "/magazine-player/renderer";
}

QString FileText(const QString& path) {
    std::string bytes;
    return platform::ReadFileBytes(path.toStdString(), bytes)
               ? QString::fromStdString(bytes).trimmed()
               : QString();
}

// Each GPU the kernel knows: its vendor and device numbers and its driver.
QString Gpus() {
    QStringList gpus;
    const QDir drm("/sys/class/drm");
    for (const QString& card : drm.entryList({"card[0-9]*"}, QDir::AllEntries | QDir::System)) {
        if (card.contains('-'))
            continue;  // a card's connector, not a card
        const QString device = drm.filePath(card) + "/device";
        gpus << FileText(device + "/vendor") + ":" + FileText(device + "/device") + ":" +
                    QFileInfo(QFileInfo(device + "/driver").symLinkTarget()).fileName();
    }
    return gpus.join(',');
}

// What decides the renderer on this machine, as one line. The library cache
// changes whenever a library is installed or upgraded, a GL driver among them.
QString MachineKey() {
    return QStringList{
        QString("qt ") + qVersion(),
        QString("web engine ") + qWebEngineVersion() + " " + qWebEngineChromiumVersion(),
        "platform " + QGuiApplication::platformName(),
        "switches " + QString::fromLocal8Bit(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")),
        "gpus " + Gpus(),
        "libraries " +
            QString::number(QFileInfo("/etc/ld.so.cache").lastModified().toMSecsSinceEpoch())}
        .join(" | ")
        .simplified();
}

// The remembered renderer and the machine it was learned on, read once.
struct Memory {
    QString key;
    QString renderer;
};

std::optional<Memory>& Loaded() {
    static std::optional<Memory> memory;
    return memory;
}

Memory& Remembered() {
    std::optional<Memory>& memory = Loaded();
    if (!memory) {
        memory = Memory{MachineKey(), {}};
        const QStringList lines = FileText(QString::fromStdString(CachePath())).split('\n');
        if (lines.size() == 2 && lines[1] == memory->key)
            memory->renderer = lines[0];
    }
    return *memory;
}

}  // namespace

QString Preferred() {
    return Remembered().renderer;
}

void Learned(const QString& renderer) {
    Memory& memory = Remembered();
    if (renderer.isEmpty() || renderer == memory.renderer)
        return;
    memory.renderer = renderer;
    platform::WriteFileAtomically(CachePath(), (renderer + '\n' + memory.key + '\n').toStdString());
}

void ReadAgain() {
    Loaded().reset();
}

QString ReportedIn(const QString& logLine) {
    static const QRegularExpression used(R"(Used renderer: ([\w-]+))");
    // Every line of the engine's log passes here, a movie's traces among them.
    if (!logLine.contains(QLatin1String("Used renderer: ")))
        return {};
    return used.match(logLine).captured(1);
}

}  // namespace renderer_memory
