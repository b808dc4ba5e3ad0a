#include "THTTPGet.h"

#include "files/SafeFileWriter.h"
#include "online/VersionReply.h"
#include "text/TextCodec.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

namespace {
// A server that sends nothing for this long has failed the transfer; without
// a limit a silent server would block every later start for good.
constexpr int StallTimeoutMs = 30000;
constexpr qint64 ReadBufferBytes = 256 * 1024;

// Whether the server answered, whatever the status: reply codes below the
// content errors are failures of the connection or a proxy, the higher ones
// only mirror an HTTP status.
bool serverAnswered(QNetworkReply* reply)
{
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const QNetworkReply::NetworkError code = reply->error();
    return code == QNetworkReply::NoError || code >= QNetworkReply::ContentAccessDenied;
}

bool successStatus(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
}

int defaultPort(const QString& scheme) { return scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1; }

// A server may send us on only to itself: to the same host and port by the
// same scheme, or from http up to https on their default ports (another port
// of the same host may be another program's).
bool redirectAllowed(const QUrl& from, const QUrl& to)
{
    if (to.host().isEmpty() || to.host().compare(from.host(), Qt::CaseInsensitive) != 0)
        return false;
    const QString fromScheme = from.scheme().toLower();
    const QString toScheme = to.scheme().toLower();
    const int fromPort = from.port(defaultPort(fromScheme));
    const int toPort = to.port(defaultPort(toScheme));
    if (toScheme == fromScheme)
        return toPort == fromPort;
    return fromScheme == u"http" && toScheme == u"https" && fromPort == 80 && toPort == 443;
}

// Gives the file its name only when no entry of that name exists, in one
// step, so that nothing that appears there meanwhile is replaced either.
bool renameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename still refuses to link over a name.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

// Enough for every earlier download of the same version, and a bound on the
// names tried.
constexpr int MaxNumberedNames = 1000;
} // namespace

THTTPGet::THTTPGet(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this))
{
    manager_->setTransferTimeout(StallTimeoutMs);
    connect(&rateTimer_, &QTimer::timeout, this, &THTTPGet::checkRate);
}

THTTPGet::~THTTPGet()
{
    if (reply_) {
        disconnect(reply_, nullptr, this, nullptr);
        reply_->abort();
    }
}

void THTTPGet::getString() { start(Mode::Text); }

void THTTPGet::getFile() { start(Mode::File); }

void THTTPGet::start(Mode mode)
{
    if (reply_)
        return;
    mode_ = mode;
    body_ = QByteArray();
    file_.reset();
    announced_ = -1;
    received_ = 0;
    receivedAtWindowStart_ = 0;
    failed_ = false;
    tooLong_ = false;
    savedName_.clear();

    const QUrl url(url_);
    QNetworkRequest request{url};
    request.setRawHeader("Accept", acceptTypes_.toUtf8());
    if (!agent_.isEmpty())
        request.setRawHeader("User-Agent", agent_.toUtf8());
    // Bytes as sent, never unpacked on the way, so Content-Length counts what is stored.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    if (!useCache_) {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // Caches on the way must not answer either.
        request.setRawHeader("Cache-Control", "no-cache");
        request.setRawHeader("Pragma", "no-cache");
    }
    if (postData_.isEmpty()) {
        reply_ = manager_->get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply_ = manager_->post(request, postData_);
    }
    QNetworkReply* reply = reply_;
    // With a bound the network thread waits for us instead of queueing
    // whatever a fast server sends.
    reply->setReadBufferSize(ReadBufferBytes);
    connect(reply, &QNetworkReply::readyRead, this, &THTTPGet::receive);
    // A reply can report its end twice (aborted after it failed); only the
    // first report of the running transfer counts.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply == reply_)
            finish();
    });
    connect(reply, &QNetworkReply::redirected, this, [this, reply, url](const QUrl& target) {
        if (reply != reply_)
            return;
        if (redirectAllowed(url, url.resolved(target)))
            emit reply->redirectAllowed();
        else
            stop();
    });
    rateTimer_.start(limits_.windowMs);
    if (waitThread_) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Ends the running transfer as failed: finish() runs before abort() returns.
void THTTPGet::stop()
{
    failed_ = true;
    reply_->abort();
}

void THTTPGet::checkRate()
{
    if (!reply_)
        return;
    if ((received_ - receivedAtWindowStart_) * 1000 < limits_.minBytesPerSecond * limits_.windowMs) {
        stop();
        return;
    }
    receivedAtWindowStart_ = received_;
}

void THTTPGet::receive()
{
    if (!reply_ || failed_)
        return;
    const QByteArray block = reply_->readAll();
    if (mode_ == Mode::Text) {
        received_ += block.size();
        if (body_.size() + block.size() > limits_.maxText) {
            tooLong_ = true;
            stop();
            return;
        }
        body_ += block;
        return;
    }
    if (!store(block))
        stop();
}

bool THTTPGet::openFile()
{
    if (!serverAnswered(reply_))
        return false;
    // An error page is not the file that was asked for.
    if (!successStatus(reply_))
        return false;
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    announced_ = length.isValid() ? length.toLongLong() : -1;
    if (binaryData_ && announced_ < 0)
        return false;
    if (announced_ > limits_.maxFile)
        return false;
    // The system would end the name at a NUL and write another file.
    if (fileName_.contains(QChar(u'\0')))
        return false;
    const QFileInfo target(fileName_);
    file_ = std::make_unique<QTemporaryFile>(target.absolutePath() + QStringLiteral("/.") +
                                             target.fileName() + QStringLiteral(".XXXXXX"));
    // Whatever the file of that name allowed, the new one is run by nobody.
    return file_->open() &&
           file_->setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

bool THTTPGet::store(const QByteArray& block)
{
    if (!file_ && !openFile())
        return false;
    if (block.isEmpty())
        return true;
    received_ += block.size();
    if (received_ > limits_.maxFile || (announced_ >= 0 && received_ > announced_))
        return false;
    if (file_->write(block) != block.size())
        return false;
    emit progress(std::max<qint64>(announced_, 0), received_);
    return true;
}

bool THTTPGet::fileComplete() const { return announced_ < 0 ? !binaryData_ : received_ == announced_; }

// The file is on the disk before it takes its name, and its name is on the
// disk before the download is reported done. It takes the first free one of
// its name and the numbered names after it, and never replaces an entry:
// neither a file of the user's nor a link (nor what it points to).
bool THTTPGet::commitFile()
{
    if (!file_->flush() || ::fsync(file_->handle()) != 0)
        return false;
    const QByteArray temporary = QFile::encodeName(file_->fileName());
    file_->close();
    const QFileInfo target(fileName_);
    const QString folder = target.absolutePath() + QLatin1Char('/');
    for (int n = 0; n < MaxNumberedNames; ++n) {
        const QString candidate = folder + numberedFileName(target.fileName(), n);
        if (renameWithoutReplacing(temporary, QFile::encodeName(candidate))) {
            file_->setAutoRemove(false);
            savedName_ = candidate;
            return syncFolderOf(QFile::encodeName(candidate).toStdString());
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void THTTPGet::finish()
{
    rateTimer_.stop();
    QNetworkReply* reply = reply_;
    reply->deleteLater();
    bool ok = !failed_ && serverAnswered(reply);

    if (mode_ == Mode::Text) {
        if (ok) {
            body_ += reply->readAll();
            tooLong_ = body_.size() > limits_.maxText;
        }
        const QByteArray body = std::exchange(body_, QByteArray());
        reply_ = nullptr;
        if (tooLong_)
            emit textTooLong();
        else if (ok && !body.isEmpty())
            emit doneString(
                decodeText(std::string_view(body.constData(), static_cast<std::size_t>(body.size()))));
        else
            emit error();
        return;
    }

    ok = ok && store(reply->readAll()) && fileComplete() && commitFile();
    reply_ = nullptr;
    // The temporary file is gone before anyone hears of the result.
    file_.reset();
    if (ok)
        emit doneFile(savedName_, received_);
    else
        emit error();
}
