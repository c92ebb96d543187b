/*
 * Serves every request of the movie pages' URL scheme, choosing by host. The application host
 * answers page calls (deferred to the event loop and passed to the engine registered under the id
 * the page sends), saved-object operations, the CJK font, and page and engine resources. Every
 * other known host serves one folder from `m_roots`, confined to its canonical path, and redirects
 * a name in another letter case to the file's own. `SetWorkspace` and `PublishFile` fill
 * `m_roots`. `CutFontFor` sets the future that `Font` and `ServeFont` wait on. `RegisterScheme`
 * must run before any profile is made.
 */
#include "ui/engine/player_scheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "core/bridge/bridge_protocol.h"
#include "core/bridge/movie_text.h"
#include "core/fonts/font_names.h"
#include "core/fonts/font_subset.h"
#include "core/fonts/issue_characters.h"
#include "core/platform/case_path.h"
#include "core/platform/file_io.h"
#include "core/platform/timeline.h"

namespace {

using namespace bridge_protocol;

// Looks up the lowercased suffix, so "Movie.SWF" gives "swf" and application/x-shockwave-flash; a
// missing or unknown suffix gives application/octet-stream.
QByteArray MimeType(const QString& path) {
    static const QHash<QString, QByteArray> kTypes = {
        {"html", "text/html"},
        {"htm", "text/html"},
        {"js", "application/javascript"},
        {"wasm", "application/wasm"},
        {"swf", "application/x-shockwave-flash"},
        {"xml", "text/xml"},
        {"css", "text/css"},
        {"json", "application/json"},
        {"txt", "text/plain"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"mp3", "audio/mpeg"},
    };
    return kTypes.value(QFileInfo(path).suffix().toLower(), "application/octet-stream");
}

// The buffer has no parent here; the caller must pass it to Reply, which ties it to the job.
QBuffer* ReadOnlyBuffer(const QByteArray& bytes) {
    auto* buffer = new QBuffer;
    buffer->setData(bytes);  // shared, not copied
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// Parenting the device to the job frees it with the job, so no caller deletes a device after
// replying.
void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, QIODevice* device) {
    device->setParent(job);
    job->reply(type, device);
}

}  // namespace

// Host syntax lets the host part of each URL choose the folder or service in requestStarted.
void PlayerSchemeHandler::RegisterScheme() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

PlayerSchemeHandler& PlayerSchemeHandler::Instance() {
    static PlayerSchemeHandler* handler = new PlayerSchemeHandler;
    return *handler;
}

PlayerSchemeHandler::PlayerSchemeHandler() {
    FindFont();
}

// Each profile installs this same handler, so requests from every group of movies arrive at
// requestStarted; profiles are made on first use and owned by the handler.
QWebEngineProfile* PlayerSchemeHandler::Profile(FlashProcess process) {
    QWebEngineProfile*& profile = m_profiles[process];
    if (!profile) {
        profile = new QWebEngineProfile(this);  // off the record: nothing is kept on disk
        profile->installUrlSchemeHandler(kScheme, this);
    }
    return profile;
}

void PlayerSchemeHandler::SetWorkspace(const QString& nativeFolder, const QString& issueIdentity) {
    // Replaces any earlier workspace; identity "issue" gives the prefix "/issue".
    m_roots[kWorkspaceHost] = {nativeFolder, "/" + issueIdentity};
}

// The path after the prefix is resolved case-insensitively under the canonical folder, then
// canonicalised again so links are followed before the containment check. Example: prefix
// "/issue", path "/issue/Data/a.swf", mid(7) gives "Data/a.swf".
QString PlayerSchemeHandler::FileOf(const QUrl& url) const {
    if (url.scheme() != kScheme || !m_roots.contains(url.host()))
        return {};
    const Root& root = m_roots[url.host()];
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(root.prefix + "/"))
        return {};
    const QString base = QDir(root.folder).canonicalPath();
    const auto found = platform::ResolveInFolder(base.toStdString(),
                                                 path.mid(root.prefix.size() + 1).toStdU16String());
    // canonicalPath is empty for a folder that does not exist, and then nothing is served.
    if (base.isEmpty() || !found)
        return {};
    // Nothing outside the folder is served, whatever the URL or a link inside says.
    const QString file = QFileInfo(QString::fromStdString(*found)).canonicalFilePath();
    // The trailing "/" keeps a sibling such as "/x/ws2" from passing as inside "/x/ws".
    if (!file.startsWith(base + "/") || QFileInfo(file).isDir())
        return {};
    return file;
}

QString PlayerSchemeHandler::IssueFile(const QUrl& url) const {
    return url.host() == kWorkspaceHost ? FileOf(url) : QString();
}

// Matching uses absolute, not canonical, paths, and the first root whose folder holds the file
// gives its URL, with "/" left unencoded between folders.
QString PlayerSchemeHandler::PublishFile(const QString& nativePath) {
    const QFileInfo info(nativePath);
    const QString file = info.absoluteFilePath();
    for (auto it = m_roots.cbegin(); it != m_roots.cend(); ++it) {
        const QString root = QDir(it.value().folder).absolutePath() + "/";
        if (file.startsWith(root)) {
            return QString("%1://%2%3/").arg(kScheme, it.key(), it.value().prefix) +
                   QString(QUrl::toPercentEncoding(file.mid(root.size()), "/"));
        }
    }
    // A movie a command names outside the workspace is served from its own folder.
    const QString host = QString("m%1").arg(m_roots.size());
    m_roots[host] = {info.absolutePath(), QString()};
    return QString("%1://%2/").arg(kScheme, host) +
           QString(QUrl::toPercentEncoding(info.fileName()));
}

// Ids start at 1 and only grow, so 0, which toInt gives for a missing engine parameter, never
// names an engine.
int PlayerSchemeHandler::RegisterEngine(CallHandler handler) {
    const int id = m_nextEngine++;
    m_engines[id] = std::move(handler);
    return id;
}

void PlayerSchemeHandler::UnregisterEngine(int id) {
    m_engines.remove(id);
}

// Runs once, from the constructor; the face names keep the font's order, which Font pairs with the
// cut faces by index.
void PlayerSchemeHandler::FindFont() {
    if (const auto font = FindCjkFont()) {
        m_fontFile = QString::fromStdString(font->path);
        for (const auto& name : font->faces)
            m_fontFaces << QString::fromStdU16String(name);
    }
}

// The task takes copies of both paths and runs on its own thread; a cut that yields nothing leaves
// an empty list, which Font and ServeFont treat as no cut.
void PlayerSchemeHandler::CutFontFor(const std::u16string& packagePath) {
    if (m_fontFile.isEmpty())
        return;
    m_cutFaces = std::async(std::launch::async, [font = m_fontFile.toStdString(), packagePath] {
        FileByteSource source(packagePath);
        const PackageReading reading = ReadPackage(source, PackageLayout::Appended);
        // An issue that does not read, or a movie in it, keeps the whole font.
        std::optional<DeviceText> text;
        if (reading)
            text = IssueCharacters(source, reading.contents, MovieCodePage());
        const auto cut = CutForDeviceText(font, text);
        std::vector<QByteArray> faces;
        for (const std::string& face : cut.value_or(std::vector<std::string>()))
            faces.push_back(QByteArray::fromStdString(face));
        platform::TimelineMark("font cut");
        return faces;
    });
}

PlayerSchemeHandler::ServedFont PlayerSchemeHandler::Font() const {
    if (m_fontFile.isEmpty())
        return {};
    // get() blocks until the cut ends. With no cut, one URL carries every face name.
    if (!m_cutFaces.valid() || m_cutFaces.get().empty())
        return {{kFontUrl}, m_fontFaces};
    ServedFont font;
    // Cut face i is paired with name i, up to the shorter list: two cut faces and three names give
    // two URLs, kFontUrl/0 and kFontUrl/1.
    for (size_t i = 0; i < m_cutFaces.get().size() && std::cmp_less(i, m_fontFaces.size()); ++i) {
        font.urls << QString("%1/%2").arg(kFontUrl).arg(i);
        font.faces << m_fontFaces[i];
    }
    return font;
}

// The font as Font() names it: a cut face, or the whole font.
void PlayerSchemeHandler::ServeFont(QWebEngineUrlRequestJob* job, const QString& path) {
    const QString rest = path.mid(QLatin1String(kFontPath).size());
    const std::vector<QByteArray> noCut;
    const auto& faces = m_cutFaces.valid() ? m_cutFaces.get() : noCut;
    // An empty rest or a non-number gives face 0.
    const qsizetype face = rest.startsWith('/') ? rest.mid(1).toInt() : 0;
    if (!faces.empty() && face >= 0 && std::cmp_less(face, faces.size())) {
        platform::TimelineMark("font served: cut");
        return Reply(job, "font/ttf", ReadOnlyBuffer(faces[face]));
    }
    auto* file = new QFile(m_fontFile);
    // The whole font is served only when there is no cut and the index is 0; "/1" without a cut
    // fails.
    if (faces.empty() && face == 0 && file->open(QIODevice::ReadOnly)) {
        platform::TimelineMark("font served: whole");
        return Reply(job, "font/collection", file);
    }
    delete file;
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

QString PlayerSchemeHandler::EngineModule() {
    // The last entry of the list ordered by size is taken; empty when the resources hold no
    // module.
    const QFileInfoList builds =
        QDir(":/ruffle").entryInfoList({"*.wasm"}, QDir::Files, QDir::Size);
    return builds.isEmpty() ? QString() : builds.last().fileName();
}

// Bytes are cached per resource path on first read; a name with ".." or a file that does not open
// is not cached and gives null.
const QByteArray* PlayerSchemeHandler::EngineFile(const QString& resource) {
    auto it = m_engineFiles.find(resource);
    if (it == m_engineFiles.end()) {
        QFile file(resource);
        if (resource.contains("..") || !file.open(QIODevice::ReadOnly))
            return nullptr;
        it = m_engineFiles.insert(resource, file.readAll());
    }
    return &it.value();
}

void PlayerSchemeHandler::ServeFile(QWebEngineUrlRequestJob* job, const QString& path) {
    // An empty path is what FileOf returns when the URL names no file inside the folder.
    if (path.isEmpty())
        return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    QByteArray type = MimeType(path);
    const MovieFileKind kind = KindOfMovieFile(path.toStdU16String());
    // Text the engine would misread is handed over as UTF-8; the largest text
    // files of an issue are a few megabytes, anything bigger is no text.
    constexpr qint64 kLargestText = 16 << 20;
    if (kind != MovieFileKind::Bytes && QFileInfo(path).size() <= kLargestText) {
        std::string bytes;
        if (!platform::ReadFileBytes(path.toStdString(), bytes))
            return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        if (auto text = MovieTextAsUtf8(bytes, kind, MovieCodePage())) {
            bytes = std::move(*text);
            if (type == "application/octet-stream")
                type = "text/plain";
            type += ";charset=utf-8";
        }
        return Reply(job, type, ReadOnlyBuffer(QByteArray::fromStdString(bytes)));
    }
    // Binary files and oversized text are streamed rather than read into memory.
    auto* file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
    Reply(job, type, file);
}

// "get" answers {"value":...}, or {} when the key is missing; "set" and "remove" answer
// {"ok":bool}; any other op answers {}.
void PlayerSchemeHandler::ServeStorage(QWebEngineUrlRequestJob* job, const QUrl& url) {
    const QUrlQuery query(url);
    const QString op = query.queryItemValue("op");
    const std::string key = query.queryItemValue("key", QUrl::FullyDecoded).toStdString();
    QJsonObject answer;
    if (op == "get") {
        if (const auto value = m_sharedObjects.Get(key))
            answer["value"] = QString::fromStdString(*value);
    } else if (op == "set") {
        answer["ok"] = m_sharedObjects.Put(
            key, query.queryItemValue("value", QUrl::FullyDecoded).toStdString());
    } else if (op == "remove") {
        answer["ok"] = m_sharedObjects.Remove(key);
    }
    AnswerCall(job, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

void PlayerSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    const QString host = url.host();
    const QString path = url.path();
    if (host == kAppHost) {
        if (path == kCallPath) {
            const QUrlQuery query(url);
            const int engine = query.queryItemValue("engine").toInt();
            const QString kind = query.queryItemValue("kind");
            const QString data = query.queryItemValue("data", QUrl::FullyDecoded);
            // Answered from the event loop, never from here: a request answered
            // inside this call keeps later requests from arriving while the host
            // runs nested event loops (modal dialogs).
            QPointer<QWebEngineUrlRequestJob> guarded(job);
            // The guard clears when the job is destroyed first, for instance when its page closes.
            // The handler is looked up when the timer fires, so an engine unregistered meanwhile
            // gets the plain return.
            QTimer::singleShot(0, this, [this, guarded, engine, kind, data] {
                if (!guarded)
                    return;
                const auto handler = m_engines.value(engine);
                if (handler) {
                    handler(guarded, kind, data);
                } else {
                    AnswerReturn(guarded);
                }
            });
            return;
        }
        if (path == kStoragePath)
            return ServeStorage(job, url);
        // Without a font, a font path falls through to the resource lookup, finds no resource, and
        // fails.
        if (path.startsWith(QLatin1String(kFontPath)) && !m_fontFile.isEmpty())
            return ServeFont(job, path);
        QString resource;
        const QLatin1String page(kPagePrefix), engine(kEnginePrefix);
        if (path.startsWith(page))
            resource = ":/web/" + path.mid(page.size());
        // An engine file that cannot be read falls through to the QFile below, which then fails as
        // well.
        if (path.startsWith(engine)) {
            resource = ":/ruffle/" + path.mid(engine.size());
            if (const QByteArray* bytes = EngineFile(resource))
                return Reply(job, MimeType(resource), ReadOnlyBuffer(*bytes));
        }
        auto* file = new QFile(resource);
        // ".." is refused so a page path cannot climb out of the resource folders.
        if (resource.isEmpty() || resource.contains("..") || !file->open(QIODevice::ReadOnly)) {
            delete file;
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        return Reply(job, MimeType(resource), file);
    }
    if (m_roots.contains(host)) {
        const QString file = FileOf(url);
        // A name in another letter case is sent on to the file's own: a movie's
        // _url, and what it loads relative to it, then name the file as it is.
        const Root& root = m_roots[host];
        // For a missing file, relative is empty and no redirect is made; ServeFile then fails the
        // request.
        const QString relative = file.mid(QDir(root.folder).canonicalPath().size() + 1);
        // Example: "/issue/data/A.SWF" resolving to Data/a.swf redirects to "/issue/Data/a.swf".
        if (!file.isEmpty() && url.path(QUrl::FullyDecoded) != root.prefix + "/" + relative) {
            return job->redirect(QUrl(QString("%1://%2%3/").arg(kScheme, host, root.prefix) +
                                      QString(QUrl::toPercentEncoding(relative, "/"))));
        }
        return ServeFile(job, file);
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void AnswerCall(QWebEngineUrlRequestJob* job, const QByteArray& json) {
    // A QPointer cleared by the job's destruction arrives here as null and is ignored.
    if (!job)
        return;
    Reply(job, "application/json", ReadOnlyBuffer(json));
}

void AnswerReturn(QWebEngineUrlRequestJob* job) {
    // The body is {"op":"…"}, with kOpReturn as the op.
    AnswerCall(job, QByteArray(R"({"op":")") + kOpReturn + R"("})");
}
