#include "THTTPGet.h"

#include "SafeFileWriter.h"
#include "TabrixError.h"
#include "TextCodec.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <string_view>

namespace {
// A server that sends nothing for this long has failed the transfer; without
// a limit a silent server would block every later start for good.
constexpr int StallTimeoutMs = 30000;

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
} // namespace

THTTPGet::THTTPGet(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this))
{
    manager_->setTransferTimeout(StallTimeoutMs);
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
    body_.clear();
    file_.reset();
    announced_ = -1;
    received_ = 0;
    failed_ = false;

    QNetworkRequest request{QUrl(url_)};
    request.setRawHeader("Accept", acceptTypes_.toUtf8());
    if (!agent_.isEmpty())
        request.setRawHeader("User-Agent", agent_.toUtf8());
    // Bytes as sent, never unpacked on the way, so Content-Length counts what is stored.
    request.setRawHeader("Accept-Encoding", "identity");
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
    connect(reply, &QNetworkReply::readyRead, this, &THTTPGet::receive);
    connect(reply, &QNetworkReply::finished, this, &THTTPGet::finish);
    if (waitThread_) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void THTTPGet::receive()
{
    if (!reply_ || failed_)
        return;
    const QByteArray block = reply_->readAll();
    if (mode_ == Mode::Text) {
        body_ += block;
        return;
    }
    if (!store(block)) {
        failed_ = true;
        // Ends the transfer at once: finish() runs before abort() returns. An
        // error page ends by itself, and aborting it would fail it twice.
        if (successStatus(reply_))
            reply_->abort();
    }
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
    try {
        file_ = std::make_unique<SafeFileWriter>(QFile::encodeName(fileName_).toStdString());
    } catch (const TabrixError&) {
        // The component reports every failure the same way: error().
        return false;
    }
    return true;
}

bool THTTPGet::store(const QByteArray& block)
{
    if (!file_ && !openFile())
        return false;
    if (block.isEmpty())
        return true;
    received_ += block.size();
    if (announced_ >= 0 && received_ > announced_)
        return false;
    try {
        file_->write(block.constData(), static_cast<std::size_t>(block.size()));
    } catch (const TabrixError&) {
        return false;
    }
    emit progress(std::max<qint64>(announced_, 0), received_);
    return true;
}

bool THTTPGet::fileComplete() const { return announced_ < 0 ? !binaryData_ : received_ == announced_; }

void THTTPGet::finish()
{
    QNetworkReply* reply = reply_;
    reply->deleteLater();
    bool ok = !failed_ && serverAnswered(reply);

    if (mode_ == Mode::Text) {
        body_ += reply->readAll();
        reply_ = nullptr;
        if (ok && !body_.isEmpty())
            emit doneString(
                decodeText(std::string_view(body_.constData(), static_cast<std::size_t>(body_.size()))));
        else
            emit error();
        return;
    }

    ok = ok && store(reply->readAll()) && fileComplete();
    std::unique_ptr<SafeFileWriter> file = std::move(file_);
    reply_ = nullptr;
    if (ok) {
        try {
            file->commit();
        } catch (const TabrixError&) {
            ok = false;
        }
    }
    // The temporary file is gone before anyone hears of the result.
    file.reset();
    if (ok)
        emit doneFile(fileName_, received_);
    else
        emit error();
}
