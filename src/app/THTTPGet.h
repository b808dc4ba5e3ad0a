#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class SafeFileWriter;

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
// leaves nothing behind and an older file of that name as it was.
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

signals:
    void doneString(const QString& result);
    void doneFile(const QString& fileName, qint64 fileSize);
    // The size the server announced (0 when it announced none) and the bytes
    // received so far.
    void progress(qint64 totalSize, qint64 received);
    void error();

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
    std::unique_ptr<SafeFileWriter> file_;
    qint64 announced_ = -1; // Content-Length, -1 when none was sent
    qint64 received_ = 0;
    bool failed_ = false;
};
