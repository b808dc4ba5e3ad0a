#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

// One HTTP transfer at a time, with the settings and events of the download
// component the program was designed around. A transfer sends POST with the
// post data as a form body when there is post data, GET otherwise. Starting
// returns at once (unless waiting is on); the result arrives later as one of
// the signals, on the thread that owns this object. A start while the
// previous transfer still runs is ignored.
//
// The HTTP status does not matter for text: an error page is a body like any
// other. A file is complete only with a success status, a Content-Length
// when binary, and exactly that many bytes; it is written under a temporary
// name in its folder and takes its own name only then, so a failed transfer
// leaves nothing behind and an older file of that name as it was. A file is
// always a new one, readable by all and executable by none: it replaces
// whatever had its name (a link itself, not what the link points to) and
// inherits nothing from it.
//
// The server decides what arrives, so it is held to limits: text beyond
// maxText ends in textTooLong, a file beyond maxFile (announced or arriving)
// fails, and so does any transfer slower than minBytesPerSecond averaged over
// each window of windowMs; whatever the framing (a length, none, chunks).
// Redirects are followed only to the same host and port by the same scheme,
// or from http on port 80 to https on port 443. Nothing received is kept
// once the transfer has ended.
class THTTPGet : public QObject {
    Q_OBJECT

public:
    explicit THTTPGet(QObject* parent = nullptr);
    ~THTTPGet() override;

    void setPostData(const QByteArray& data) { postData_ = data; }
    void setUrl(const QString& url) { url_ = url; }
    // Where getFile() stores the body.
    void setFileName(const QString& path) { fileName_ = path; }
    // The media types the request accepts ("Accept").
    void setAcceptTypes(const QString& types) { acceptTypes_ = types; }
    void setAgent(const QString& agent) { agent_ = agent; }
    // A binary file needs a Content-Length and exactly that many bytes.
    void setBinaryData(bool on) { binaryData_ = on; }
    // Off: every cache is bypassed, the reply always comes from the server.
    void setUseCache(bool on) { useCache_ = on; }
    // On: getString() and getFile() return only when the transfer has ended.
    void setWaitThread(bool on) { waitThread_ = on; }

    // Ends in doneString with the body, or in error (no connection, or an
    // empty body).
    void getString();
    // Ends in doneFile, or in error; progress after every block received.
    void getFile();
    bool isRunning() const { return reply_ != nullptr; }

    struct Limits {
        qint64 maxText = 64 * 1024;
        qint64 maxFile = 4LL * 1024 * 1024 * 1024;
        qint64 minBytesPerSecond = 1024;
        int windowMs = 60000;
    };
    // Tests shorten them, so that a slow server fails in moments.
    void setLimits(const Limits& limits) { limits_ = limits; }

signals:
    void doneString(const QString& result);
    // `fileName`: where the file really is, which may be a numbered name.
    void doneFile(const QString& fileName, qint64 fileSize);
    // The size the server announced (0 when it announced none) and the bytes
    // received so far.
    void progress(qint64 totalSize, qint64 received);
    void error();
    // The text went beyond maxText; the transfer was stopped there.
    void textTooLong();

private:
    enum class Mode { Text, File };

    void start(Mode mode);
    void receive();
    void finish();
    // Checks the reply's status and length before the first byte is stored,
    // and opens the temporary file. False when the file cannot be complete.
    bool openFile();
    bool store(const QByteArray& block);
    bool fileComplete() const;
    bool commitFile();
    void checkRate();
    void stop();

    QNetworkAccessManager* manager_;
    QByteArray postData_;
    QString url_;
    QString fileName_;
    QString acceptTypes_;
    QString agent_;
    bool binaryData_ = false;
    bool useCache_ = true;
    bool waitThread_ = false;

    // The running transfer; null between transfers.
    QNetworkReply* reply_ = nullptr;
    Mode mode_ = Mode::Text;
    QByteArray body_;
    std::unique_ptr<QTemporaryFile> file_;
    QString savedName_; // the name the finished file took
    qint64 announced_ = -1; // Content-Length, -1 when none was sent
    qint64 received_ = 0;
    bool failed_ = false;
    bool tooLong_ = false;
    Limits limits_;
    QTimer rateTimer_;
    qint64 receivedAtWindowStart_ = 0;
};
