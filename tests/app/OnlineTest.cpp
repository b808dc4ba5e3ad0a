/*
 * Tests the program's online side, meaning the update check, the download it offers, the search
 * engine menu and its list editor, against servers on the loopback. A typical test gives
 * LocalHttpServer its replies, writes settings pointing at it, starts the form and triggers a menu
 * item. BoxWatcher answers and records message boxes meanwhile, and a hook records addresses that
 * would go to the shell. Server and watcher live in the test's own thread and move on only while
 * events are processed, hence waitUntil() instead of blocking. FloodServer has its own thread, and
 * some tests drive THTTPGet without a form.
 */
#include "FormFixture.h"
#include "online/SearchEngines.h"
#include "ShellOpen.h"
#include "THTTPGet.h"
#include "Unit2.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {
// Long enough for a transfer on the loopback; reached only when something hangs.
constexpr int PatienceMs = 20000;

// A small HTTP server on 127.0.0.1. Each path answers with the raw bytes
// given for it (status line, headers and body as they go over the wire), then
// the server closes the connection. A held path keeps its requests waiting
// until it is released. A streamed path sends its head, then its chunk again
// and again until the client goes away.
class LocalHttpServer {
public:
    // `path` is the request target as sent, so a query would be part of it, and count() would have
    // to be given the same text.
    struct Request {
        QByteArray method, path, body;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    LocalHttpServer()
    {
        // No port is given, so the system picks a free one; url() is the way to learn it. Several
        // servers can therefore run side by side.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal may stand for several connections, so the queue is emptied each time.
            while (QTcpSocket* socket = server_.nextPendingConnection())
                serve(socket);
        });
    }

    // `host` changes only the name in the address. With "localhost" the request would still come
    // to this server, but a client sees another host name, which is what the redirect tests need.
    QString url(const char* path, const char* host = "127.0.0.1") const
    {
        return QStringLiteral("http://%1:%2%3")
            .arg(QLatin1String(host))
            .arg(server_.serverPort())
            .arg(QLatin1String(path));
    }
    // The reply is looked up when it is sent, not when the request comes in, so it can be replaced
    // between tests' steps and even while a request is held.
    void answer(const QByteArray& path, const QByteArray& response) { answers_[path] = response; }
    void hold(const QByteArray& path) { held_.insert(path); }
    void stream(const QByteArray& path, const QByteArray& head, const QByteArray& chunk, int intervalMs)
    {
        streams_[path] = {head, chunk, intervalMs};
    }
    void release(const QByteArray& path)
    {
        // The path is opened before the waiting requests are served, so later requests are
        // answered at once. take() also empties the list, which makes a second release harmless.
        held_.remove(path);
        for (QTcpSocket* socket : waiting_.take(path))
            send(socket, path);
    }
    // Held requests count too, as they are recorded before they are put aside. Tests use this to
    // know that a transfer has begun.
    int count(const QByteArray& path) const
    {
        return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                              [&](const Request& r) { return r.path == path; }));
    }

    // In the order in which the requests were complete. It is public so that a test can clear it
    // between rounds.
    std::vector<Request> requests;

private:
    void serve(QTcpSocket* socket)
    {
        // Nobody else deletes the socket. It goes once the connection is down, and the handlers
        // and timers tied to it go with it.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray& buffer = buffers_[socket];
            // TCP may deliver a request in pieces, so the bytes are gathered over several calls,
            // and each call starts again from the whole buffer. Nothing is parsed until the blank
            // line after the headers is there.
            buffer += socket->readAll();
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            Request request;
            // Splitting at '\n' leaves a '\r' at the end of each line; trimmed() takes it off.
            const QList<QByteArray> head = buffer.left(headEnd).split('\n');
            const QList<QByteArray> requestLine = head[0].trimmed().split(' ');
            request.method = requestLine.value(0);
            request.path = requestLine.value(1);
            for (qsizetype i = 1; i < head.size(); ++i) {
                const qsizetype colon = head[i].indexOf(':');
                request.headers[head[i].left(colon).trimmed().toLower()] = head[i].mid(colon + 1).trimmed();
            }
            // A request without this header, such as a GET, counts as having no body.
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            // The 4 is the blank line itself ("\r\n\r\n"). With a head of 100 bytes and the body
            // "app=tabrix", 100 + 4 + 10 = 114 bytes must be there before the request is complete.
            if (buffer.size() < headEnd + 4 + length)
                return;
            request.body = buffer.mid(headEnd + 4, length);
            // `buffer` refers to this entry, so it must not be used from here on; the body was
            // copied out above.
            buffers_.erase(socket);
            // One request per connection: anything more the client sends is left unread.
            QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
            // Recorded before it is answered or held, so a test can wait for the request to arrive
            // and act while the client still waits.
            requests.push_back(request);
            if (held_.contains(request.path))
                waiting_[request.path].push_back(socket);
            else
                send(socket, request.path);
        });
    }

    void send(QTcpSocket* socket, const QByteArray& path)
    {
        // A streamed path wins over an answer given for the same path.
        if (streams_.contains(path)) {
            const Stream stream = streams_.value(path);
            socket->write(stream.head);
            // The timer is the socket's child, so the stream ends by itself when the client hangs
            // up. The lambda has its own copy of the stream, independent of the table.
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, stream] {
                // No more than the client takes.
                if (socket->bytesToWrite() < 1024 * 1024)
                    socket->write(stream.chunk);
            });
            timer->start(stream.intervalMs);
            return;
        }
        // A path without an answer gets an empty 404, so a test notices a wrong address as a
        // failed transfer and not as one that hangs.
        socket->write(answers_.value(path, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
        // Closes only after the bytes written above have gone out.
        socket->disconnectFromHost();
    }

    struct Stream {
        QByteArray head, chunk;
        int intervalMs;
    };

    QTcpServer server_;
    QHash<QByteArray, QByteArray> answers_;
    QHash<QByteArray, Stream> streams_;
    QSet<QByteArray> held_;
    QHash<QByteArray, std::vector<QTcpSocket*>> waiting_;
    // Bytes read so far on connections whose request is not yet complete.
    std::map<QTcpSocket*, QByteArray> buffers_;
};

// A port on which nothing listens.
QString nowhere(const char* path)
{
    // Listening for a moment makes the system name a free port. Once it is closed, a connection
    // there is normally refused at once, so the no-server cases need not sit through a timeout.
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path));
}

QByteArray okWith(const QByteArray& body)
{
    // The length is worked out from the body, so the reply is consistent: "new version" is
    // announced as 11 bytes. Tests that need a false or absent length write the head by hand.
    return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One chunk of a chunked body.
QByteArray chunk(const QByteArray& data) { return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n"; }

// Goes before pieces made by chunk(), whose sizes are hexadecimal: 16384 bytes are announced as
// "4000". Only a chunk of size zero would end such a body, and the tests here never send one, so
// these replies are endless.
const QByteArray ChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// A version reply offering version 2.9 under `fileName`, from `url`.
QByteArray offer(const QString& url, const char* fileName = "../../x.bin")
{
    // Four lines: the version to compare, the label shown to the user, the file name and the
    // address. The default name has folders in front, and the download tests expect just its last
    // part, "x.bin".
    return okWith("2,9\r\n2.9\r\n" + QByteArray(fileName) + "\r\n" + url.toUtf8());
}

// Every message box shown while it lives, with the caption of the window that
// showed it at that moment. A box with Yes and No gets what `sayYes` says
// (Yes unless told otherwise); any other box gets OK.
class BoxWatcher {
public:
    // Copies of what the box showed, since the box itself is gone when a test looks at them.
    struct Box {
        QString caption, text;
        QMessageBox::Icon icon;
        QString windowCaption;
        Qt::TextFormat format;
    };

    BoxWatcher()
    {
        // A modal box keeps the code that opened it waiting, so the test cannot answer it in line.
        // The timer still fires in the box's own event loop and answers from there.
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(5);
    }

    std::vector<Box> seen;
    // Gets the box just recorded, so a test can decide by its icon or text. It is not asked for
    // boxes without a Yes button.
    std::function<bool(const Box&)> sayYes = [](const Box&) { return true; };

private:
    void answer()
    {
        // Other modal windows, such as the list editor, fail the cast and are left to the test.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box may still be the active one at the next tick, so the box handled last is passed
        // over; otherwise it would be recorded twice.
        if (!box || !box->isVisible() || box == last_)
            return;
        last_ = box;
        // Recorded before it is answered, because sayYes() is given this entry. The caption is
        // that of the parent's top-level window, or empty for a box without a parent.
        seen.push_back({box->windowTitle(), box->text(), box->icon(),
                        box->parentWidget() ? box->parentWidget()->window()->windowTitle() : QString(),
                        box->textFormat()});
        // done() ends the box with that button as its result, as a click would.
        if (box->standardButtons() & QMessageBox::Yes)
            box->done(sayYes(seen.back()) ? QMessageBox::Yes : QMessageBox::No);
        else
            box->done(QMessageBox::Ok);
    }

    QTimer timer_;
    // A QPointer turns null when its box is deleted. A later box that happens to get the same
    // address is therefore still taken as new.
    QPointer<QMessageBox> last_;
};

QStringList folderEntries(const QString& folder)
{
    // Hidden files are listed too, so a leftover partial file would show up in the comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class OnlineTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // From here on, addresses meant for the shell are collected in their encoded form, and no
        // browser or file manager opens during a test.
        setShellOpenForTesting([this](const QUrl& url) { opened.push_back(url.toEncoded()); });
    }

    void TearDown() override
    {
        FormFixture::TearDown();
        // The hook refers to this test object, so it must not outlive it. It stays in place until
        // the base fixture has finished.
        setShellOpenForTesting({});
    }

    // Starts with the version check asking `versionUrl`, at start-up or not,
    // and with any further settings lines.
    void startAsking(const QString& versionUrl, bool checkAtStart, const std::string& more = {})
    {
        // The form reads this file as it starts, so it must be written first. `more` follows the
        // Url line and so belongs to [Update], unless it opens a section of its own.
        writeFile("settings.cfg", std::string("[Settings]\r\nUpdateCheck=") + (checkAtStart ? "1" : "0") +
                                      "\r\n[Update]\r\nUrl=" + versionUrl.toStdString() + "\r\n" + more);
        startWithFolderAsIs();
    }

    // Handles events while it waits, which is what lets the server, the boxes and the form make
    // progress. It returns as soon as `done` holds, and false if the patience runs out.
    bool waitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, PatienceMs); }

    // The version check has ended and its messages are answered.
    void waitForCheck()
    {
        // On failure, ASSERT leaves this helper only; the calling test goes on to its own checks.
        ASSERT_TRUE(waitUntil([&] { return !form->HTTPGet1->isRunning(); }));
    }

    LocalHttpServer server;
    BoxWatcher boxes;
    std::vector<QByteArray> opened;
};

// ---- The version check ------------------------------------------------------

struct CheckCase {
    // One reply of the version server and what the user must get to see. `message` and `icon` hold
    // for a check from the menu; at start-up the same box appears only if `atStartUp` is set.
    const char* name;
    QByteArray response; // null: no server at that address
    const char* message; // what the menu's check shows
    QMessageBox::Icon icon;
    bool atStartUp; // the start-up check shows it too
};

// Lets the test framework print the case by name instead of dumping its bytes.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

const char* const NotNew = "There is no new version available this time!";
const char* const NoServer = "Unable to connect Velmora server.";
const char* const Offer = "New 2.9 version available, download now?";

// The outcomes fit a version read as a decimal with a comma: 2,10 is 2.1 and so below 2,8, while
// 2,9 is above it. A reply that has not exactly four lines, writes the version with a dot or has
// no usable file name counts as nothing new, while an empty one counts as no server. Only a real
// offer is shown at start-up.
const CheckCase CheckCases[] = {
    {"Equal", okWith("2,8\r\n2.8\r\nt.exe\r\nhttp://d.example/t.exe"), NotNew, QMessageBox::Information,
     false},
    {"TwoTenIsOlder", okWith("2,10\r\n2.10\r\nt.exe\r\nhttp://d.example/t.exe"), NotNew,
     QMessageBox::Information, false},
    {"TwoNineIsNewer", okWith("2,9\r\n2.9\r\nt.exe\r\nhttp://d.example/t.exe"), Offer, QMessageBox::Question,
     true},
    {"FiveLines", okWith("9,9\r\n9.9\r\nt.exe\r\nhttp://d.example/t.exe\r\nmore"), NotNew,
     QMessageBox::Information, false},
    {"EmptyBody", okWith(""), NoServer, QMessageBox::Warning, false},
    {"ErrorPage",
     "HTTP/1.0 500 Internal Server Error\r\n\r\n<html>\r\n<head><title>Error</title></head>\r\n<body>\r\n"
     "<h1>Internal Server Error</h1>\r\n</body>\r\n</html>\r\n",
     NotNew, QMessageBox::Information, false},
    {"ShortErrorPage", "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nNot found", NotNew,
     QMessageBox::Information, false},
    {"VersionWithADot", okWith("2.9\r\n2.9\r\nt.exe\r\nhttp://d.example/t.exe"), NotNew,
     QMessageBox::Information, false},
    {"NoFileName", okWith("2,9\r\n2.9\r\n..\r\nhttp://d.example/t.exe"), NotNew, QMessageBox::Information,
     false},
    {"NoServer", QByteArray(), NoServer, QMessageBox::Warning, false},
};

class VersionCheckTest : public OnlineTest, public testing::WithParamInterface<CheckCase> {
protected:
    QString versionUrl()
    {
        // Null and empty differ here: okWith("") still has a head and is served, while a default
        // QByteArray is null and means that no server answers.
        if (GetParam().response.isNull())
            return nowhere("/version.php");
        server.answer("/version.php", GetParam().response);
        return server.url("/version.php");
    }

    void expectOneBox()
    {
        // An ASSERT, because the lines below read the first entry and would run past the end of an
        // empty vector.
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].caption, "Updates");
        EXPECT_EQ(boxes.seen[0].text, GetParam().message);
        EXPECT_EQ(boxes.seen[0].icon, GetParam().icon);
    }
};

TEST_P(VersionCheckTest, FromTheMenu)
{
    startAsking(versionUrl(), false);
    // Declines the offer. Otherwise the case with a newer version would go on to a download from
    // an address that this server does not serve.
    boxes.sayYes = [](const BoxWatcher::Box&) { return false; };
    form->Checkversion1->trigger();
    waitForCheck();
    expectOneBox();
    EXPECT_EQ(form->windowTitle(), "Tabrix");
}

TEST_P(VersionCheckTest, QuietlyAtStartUpThenAloudFromTheMenu)
{
    startAsking(versionUrl(), true);
    boxes.sayYes = [](const BoxWatcher::Box&) { return false; };
    waitForCheck();
    // Shows that the check really ran at start-up. Without this, a check that was never made would
    // look the same as a quiet one.
    EXPECT_EQ(server.count("/version.php"), GetParam().response.isNull() ? 0 : 1);
    if (GetParam().atStartUp)
        expectOneBox();
    else
        EXPECT_EQ(boxes.seen.size(), 0u);

    // The start-up check is over: the next one speaks.
    boxes.seen.clear();
    // The same reply must now give its message whatever `atStartUp` says. The boxes were cleared
    // above, so exactly one is expected again.
    form->Checkversion1->trigger();
    waitForCheck();
    expectOneBox();
}

// The names become part of the test names, where the framework accepts only letters, digits and
// underscores. That is why each case is named by a single word.
INSTANTIATE_TEST_SUITE_P(Replies, VersionCheckTest, testing::ValuesIn(CheckCases),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(OnlineTest, TheCheckPostsTheFormBodyWithTheComponentsHeaders)
{
    server.answer("/version.php", okWith("2,8\r\n2.8\r\nt.exe\r\nhttp://d.example/t.exe"));
    startAsking(server.url("/version.php"), false);
    form->Checkversion1->trigger();
    waitForCheck();

    ASSERT_EQ(server.requests.size(), 1u);
    const LocalHttpServer::Request& request = server.requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/version.php");
    EXPECT_EQ(request.body, "app=tabrix");
    // The server stored the header names in lower case, so they must be looked up that way.
    EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.headers.value("accept"), "*/*");
    EXPECT_EQ(request.headers.value("user-agent"), "UtilMind HTTPGet");
    EXPECT_EQ(request.headers.value("cache-control"), "no-cache");
    EXPECT_EQ(request.headers.value("pragma"), "no-cache");
}

TEST_F(OnlineTest, ASecondCheckWhileOneRunsIsIgnored)
{
    server.answer("/version.php", okWith("2,8\r\n2.8\r\nt.exe\r\nhttp://d.example/t.exe"));
    // Held before the form starts, so the first check is sure to be still running when the second
    // click comes.
    server.hold("/version.php");
    startAsking(server.url("/version.php"), false);
    form->Checkversion1->trigger();
    // The arrival of the request proves that the transfer is under way. Clicking earlier would not
    // test what the name says.
    ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 1; }));
    form->Checkversion1->trigger();
    server.release("/version.php");
    waitForCheck();

    EXPECT_EQ(server.requests.size(), 1u);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, NotNew);
}

// The start-up check is quiet; a click on Check for Updates while it still
// waits is not lost: that check answers aloud. The status bar shows a check
// while it runs.
TEST_F(OnlineTest, AClickWhileTheStartUpCheckWaitsIsAnsweredAloud)
{
    const struct {
        QByteArray response;
        const char* message;
    } cases[] = {
        {okWith("2,8\r\n2.8\r\nt.exe\r\nhttp://d.example/t.exe"), NotNew},
        {okWith(""), NoServer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The previous round's form goes before new settings are written and another one starts.
        // Boxes and requests are cleared as well, since both are counted from zero below.
        form.reset();
        boxes.seen.clear();
        server.requests.clear();
        server.answer("/version.php", c.response);
        // release() at the end of the previous round opened the path, so it has to be held again.
        server.hold("/version.php");
        startAsking(server.url("/version.php"), true);
        ASSERT_TRUE(waitUntil([&] { return server.requests.size() == 1; }));
        const auto* note = form->StatusBar1->findChild<QLabel*>("CheckingPanel");
        ASSERT_NE(note, nullptr);
        // isHidden() asks about the label itself, while isVisible() would also depend on its
        // parents being shown.
        EXPECT_FALSE(note->isHidden());
        EXPECT_EQ(note->text(), "Checking for updates...");

        // This click must not send a request of its own; it only makes the running check speak.
        // Hence one request and one box below.
        form->Checkversion1->trigger();
        server.release("/version.php");
        waitForCheck();

        EXPECT_EQ(server.requests.size(), 1u);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, c.message);
        EXPECT_TRUE(note->isHidden());
    }
}

TEST(THTTPGetTest, WaitingReturnsOnlyWhenTheTransferHasEndedAndGetsWithoutPostData)
{
    LocalHttpServer server;
    server.answer("/text", okWith("some text"));
    THTTPGet get;
    get.setUrl(server.url("/text"));
    // With this set, getString() returns when the transfer is over, so the result is checked right
    // after it. The server answers from this same thread, so events must go on being handled
    // during the call, or the reply would never come.
    get.setWaitThread(true);
    QStringList results;
    QObject::connect(&get, &THTTPGet::doneString, [&](const QString& result) { results << result; });
    get.getString();
    EXPECT_EQ(results, QStringList{"some text"});
    EXPECT_FALSE(get.isRunning());
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].method, "GET");
}

// ---- The download -----------------------------------------------------------

TEST_F(OnlineTest, ADownloadLandsWholeInTheProgramFolderUnderItsLastNamePart)
{
    QByteArray body;
    // 10245 bytes, a little over 10 KB, so that rounding down to whole kilobytes is seen. Steps of
    // 7 run through all 256 byte values, NUL and line breaks included, and so would reveal a body
    // treated as text.
    for (int i = 0; i < 10 * 1024 + 5; ++i)
        body += static_cast<char>(i * 7);
    server.answer("/version.php", offer(server.url("/files/x.bin")));
    server.answer("/files/x.bin", okWith(body));
    startAsking(server.url("/version.php"), false);
    QStringList captions;
    // Connected after the start, so only the captions set by the check and the download are
    // collected.
    QObject::connect(form.get(), &QWidget::windowTitleChanged,
                     [&](const QString& caption) { captions << caption; });

    form->Checkversion1->trigger();
    // Two boxes, the offer and the end of the download. The wait for HTTPGet2 makes sure the
    // transfer has wound up before the folder is looked at.
    ASSERT_TRUE(waitUntil([&] { return boxes.seen.size() == 2 && !form->HTTPGet2->isRunning(); }));

    EXPECT_EQ(boxes.seen[0].text, Offer);
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Question);
    const QString folderPath = folder.path() + "/";
    // The file itself is named, as a download may take a numbered name.
    EXPECT_EQ(boxes.seen[1].text, "New 2.9 version download to:\n" + folderPath + "x.bin\nOpen directory?");
    EXPECT_EQ(boxes.seen[1].caption, "Updates");
    EXPECT_EQ(boxes.seen[1].icon, QMessageBox::Information);
    // The caption shows the finished download until the question is answered.
    EXPECT_EQ(boxes.seen[1].windowCaption, "Tabrix - v2.9 download: 10 KB / 10 KB");
    EXPECT_EQ(opened, std::vector<QByteArray>{QUrl::fromLocalFile(folderPath).toEncoded()});

    EXPECT_EQ(readFile("x.bin"), body.toStdString());
    // Just these two: no partial file stays behind, and nothing else is written.
    EXPECT_EQ(folderEntries(folder.path()), QStringList({"settings.cfg", "x.bin"}));

    // Total first, received second, both in whole kilobytes; then "Tabrix" again.
    ASSERT_GE(captions.size(), 2);
    EXPECT_EQ(captions.last(), "Tabrix");
    const QRegularExpression progress(QStringLiteral("^Tabrix - v2\\.9 download: 10 KB / ([0-9]+) KB$"));
    int received = 0;
    // Leaves out the last caption, which was checked above. Every other one must be a progress
    // caption, and the second number may repeat but not go back.
    for (qsizetype i = 0; i + 1 < captions.size(); ++i) {
        const QRegularExpressionMatch match = progress.match(captions[i]);
        ASSERT_TRUE(match.hasMatch()) << captions[i].toStdString();
        EXPECT_GE(match.captured(1).toInt(), received);
        received = match.captured(1).toInt();
    }
    // 10245 / 1024 gives 10, so the last progress caption showed the whole file.
    EXPECT_EQ(received, 10);
}

TEST_F(OnlineTest, AnsweringNoLeavesTheFolderClosed)
{
    server.answer("/version.php", offer(server.url("/files/x.bin")));
    server.answer("/files/x.bin", okWith("new version"));
    startAsking(server.url("/version.php"), false);
    // Yes to the offer, No to opening the folder.
    boxes.sayYes = [](const BoxWatcher::Box& box) { return box.icon == QMessageBox::Question; };
    form->Checkversion1->trigger();
    ASSERT_TRUE(waitUntil([&] { return boxes.seen.size() == 2 && !form->HTTPGet2->isRunning(); }));
    EXPECT_EQ(readFile("x.bin"), "new version");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(form->windowTitle(), "Tabrix");
}

struct DownloadFailure {
    const char* name;
    QByteArray response; // null: no server at the download address
};

void PrintTo(const DownloadFailure& c, std::ostream* out) { *out << c.name; }

// A body shorter than announced (1000 of 2000 bytes) fails, and so does one without a length,
// where an early end could not be told from a complete file.
const DownloadFailure DownloadFailures[] = {
    {"ShortBody", "HTTP/1.0 200 OK\r\nContent-Length: 2000\r\n\r\n" + QByteArray(1000, 'n')},
    {"NoContentLength", "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(1000, 'n')},
    // An error page is not the new version, whatever its length says.
    {"ErrorPage", "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nNot found"},
    {"NoServer", QByteArray()},
};

class DownloadFailureTest : public OnlineTest, public testing::WithParamInterface<DownloadFailure> {};

TEST_P(DownloadFailureTest, ShowsDownloadFailedAndLeavesNoFile)
{
    // A file of the offered name is already there. The end of the test checks that it kept its
    // bytes, so a failed download must not truncate or remove it.
    writeFile("x.bin", "old version");
    // Stays an address without a server unless the case brings a reply.
    QString fileUrl = nowhere("/files/x.bin");
    if (!GetParam().response.isNull()) {
        server.answer("/files/x.bin", GetParam().response);
        fileUrl = server.url("/files/x.bin");
    }
    server.answer("/version.php", offer(fileUrl));
    startAsking(server.url("/version.php"), false);

    form->Checkversion1->trigger();
    ASSERT_TRUE(waitUntil([&] { return boxes.seen.size() == 2 && !form->HTTPGet2->isRunning(); }));

    EXPECT_EQ(boxes.seen[0].text, Offer);
    EXPECT_EQ(boxes.seen[1].text, "Download failed!");
    EXPECT_EQ(boxes.seen[1].caption, "Updates");
    EXPECT_EQ(boxes.seen[1].icon, QMessageBox::Warning);
    EXPECT_EQ(form->windowTitle(), "Tabrix");
    EXPECT_EQ(folderEntries(folder.path()), QStringList({"settings.cfg", "x.bin"}));
    EXPECT_EQ(readFile("x.bin"), "old version");
    EXPECT_TRUE(opened.empty());
}

INSTANTIATE_TEST_SUITE_P(Downloads, DownloadFailureTest, testing::ValuesIn(DownloadFailures),
                         [](const testing::TestParamInfo<DownloadFailure>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(OnlineTest, ASecondDownloadWhileOneRunsIsIgnored)
{
    server.answer("/version.php", offer(server.url("/files/x.bin")));
    server.answer("/files/x.bin", okWith("new version"));
    // Keeps the first download unfinished while the second check runs from start to end.
    server.hold("/files/x.bin");
    startAsking(server.url("/version.php"), false);
    form->Checkversion1->trigger();
    ASSERT_TRUE(waitUntil([&] { return server.count("/files/x.bin") == 1; }));

    // The offer appears again and is again answered with Yes, but no second download may start.
    // That makes three boxes: two offers and one message about the finished file.
    form->Checkversion1->trigger();
    waitForCheck();
    server.release("/files/x.bin");
    ASSERT_TRUE(waitUntil([&] { return boxes.seen.size() == 3 && !form->HTTPGet2->isRunning(); }));

    EXPECT_EQ(server.count("/files/x.bin"), 1);
    EXPECT_EQ(boxes.seen[1].text, Offer);
    // Only the first line, as the path of the file follows on the next one.
    EXPECT_EQ(boxes.seen[2].text.section('\n', 0, 0), "New 2.9 version download to:");
    EXPECT_EQ(readFile("x.bin"), "new version");
}

// ---- Search engines ---------------------------------------------------------

const char* const DefaultList =
    "Google|http://www.google.com/search?q=\r\n\r\nBing|http://www.bing.com/search?q=\r\n"
    "Yahoo|search.yahoo.com/search?p=\r\n";

// A null `list` writes no search.egs, a negative `choose` clicks nothing, and a null `opened`
// expects that nothing reaches the shell.
struct EngineCase {
    const char* name;
    const char* list;   // search.egs; null: none
    int choose;         // the engine menu position clicked; -1: none
    const char* cell;   // the current cell's bytes
    const char* opened; // the address handed to the shell; null: none
};

void PrintTo(const EngineCase& c, std::ostream* out) { *out << c.name; }

const EngineCase EngineCases[] = {
    {"YahooGetsHttp", DefaultList, 3, "tabrix", "http://search.yahoo.com/search?p=tabrix"},
    {"GoogleAsWritten", DefaultList, 0, "tabrix", "http://www.google.com/search?q=tabrix"},
    {"BingTakesTheBingImagesLine",
     "Bing|http://www.bing.com/search?q=\r\nBing Images|http://www.bing.com/images/search?q=\r\n", 0,
     "tabrix", "http://www.bing.com/images/search?q=tabrix"},
    {"LineWithoutBarAfterTheEngine", "Wiki|http://a.example/?q=\r\nwiki.example/Wiki?q=\r\n", 0, "x",
     "http://wiki.example/Wiki?q=x"},
    {"HttpsKept", "Secure|https://s.example/find?q=\r\n", 0, "x", "https://s.example/find?q=x"},
    {"AmpersandAndSpacesEncoded", DefaultList, 0, "fish & chips",
     "http://www.google.com/search?q=fish%20%26%20chips"},
    {"Utf8CellPercentEncoded", DefaultList, 0, "caf\xC3\xA9", "http://www.google.com/search?q=caf%C3%A9"},
    {"EmptyCellOpensNothing", DefaultList, 0, "", nullptr},
    {"EmptyNameChoosesNothing", "|http://e.example/?q=\r\n", 0, "x", nullptr},
    {"NoEngineChosenOpensNothing", DefaultList, -1, "x", nullptr},
    {"NoListNoEngine", nullptr, -1, "x", nullptr},
};

class EngineTest : public OnlineTest, public testing::WithParamInterface<EngineCase> {};

// Positions count separators too. A vector and not a single number, so that two checked engines at
// once would be noticed.
std::vector<int> checkedPositions(QMenu* menu)
{
    std::vector<int> checked;
    const QList<QAction*> items = menu->actions();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i]->isChecked())
            checked.push_back(static_cast<int>(i));
    }
    return checked;
}

TEST_P(EngineTest, SearchOnlineOpensTheEngineAddressWithTheCellText)
{
    const EngineCase& c = GetParam();
    if (c.list)
        writeFile("search.egs", c.list);
    // No engine is chosen at start-up: the saved position lies beyond the menu.
    writeFile("settings.cfg", "[Settings]\r\nUpdateCheck=0\r\n[Search]\r\nOnline=99\r\n");
    startWithFolderAsIs();

    if (c.choose >= 0)
        form->PopupMenu1->actions().at(c.choose)->trigger();
    EXPECT_EQ(checkedPositions(form->PopupMenu1),
              c.choose >= 0 ? std::vector<int>{c.choose} : std::vector<int>{});
    // The search takes the text of the current cell, so the case's text is put exactly there.
    const GridCoord cur = form->cellTable().current();
    form->cellTable().setCell(cur.col, cur.row, c.cell);
    press(Qt::Key_I, Qt::ControlModifier);

    EXPECT_EQ(opened, c.opened ? std::vector<QByteArray>{c.opened} : std::vector<QByteArray>{});
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, testing::ValuesIn(EngineCases),
                         [](const testing::TestParamInfo<EngineCase>& info) {
                             return std::string(info.param.name);
                         });

QStringList menuItems(QMenu* menu)
{
    QStringList items;
    // Gives "text:data". The data is the position counted from one, separators included, so the
    // list reads "Google:1", "-:2", "Bing:3".
    for (QAction* item : menu->actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->text()) + QLatin1Char(':') +
                     item->data().toString();
    return items;
}

TEST_F(OnlineTest, TheSavedEngineIsChosenAgainAtTheFirstActivation)
{
    const struct {
        int saved;
        std::vector<int> checked;
        std::vector<QByteArray> opened;
    } cases[] = {
        {2, {2}, {"http://www.bing.com/search?q=x"}},
        {0, {0}, {"http://www.google.com/search?q=x"}},
        // A separator or a position beyond the menu chooses nothing.
        {1, {}, {}},
        {4, {}, {}},
        {-1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        // Removes the form of the previous round, so that the next one starts from the files
        // written below.
        form.reset();
        opened.clear();
        writeFile("search.egs", DefaultList);
        writeFile("settings.cfg",
                  "[Settings]\r\nUpdateCheck=0\r\n[Search]\r\nOnline=" + std::to_string(c.saved) + "\r\n");
        startWithFolderAsIs();
        EXPECT_EQ(menuItems(form->PopupMenu1), QStringList({"Google:1", "-:2", "Bing:3", "Yahoo:4"}));
        // The saved number counts from zero, unlike the data of the items: a saved 2 is Bing,
        // whose data is 3. Both 4, just past the last item, and -1 choose nothing.
        EXPECT_EQ(checkedPositions(form->PopupMenu1), c.checked);
        const GridCoord cur = form->cellTable().current();
        form->cellTable().setCell(cur.col, cur.row, "x");
        press(Qt::Key_I, Qt::ControlModifier);
        EXPECT_EQ(opened, c.opened);
    }
}

TEST_F(OnlineTest, TheToolButtonAndTheMenuItemSearchAsCtrlIDoes)
{
    writeFile("search.egs", DefaultList);
    start();
    const GridCoord cur = form->cellTable().current();
    form->cellTable().setCell(cur.col, cur.row, "x");
    // Clicks near the left edge, away from the right side, where a button with a menu can have its
    // arrow.
    QTest::mouseClick(form->ToolButton14, Qt::LeftButton, {}, QPoint(4, form->ToolButton14->height() / 2));
    form->Searchonline1->trigger();
    const QByteArray google = "http://www.google.com/search?q=x";
    EXPECT_EQ(opened, std::vector<QByteArray>({google, google}));
}

TEST_F(OnlineTest, AnEngineListBeyondTheBoundsIsReadCutAndTheUserIsTold)
{
    std::string list;
    // The <= makes one line more than is read. With a limit of 1000 the file holds E0 to E1000,
    // and the menu must end at E999.
    for (int i = 0; i <= MaxEngineLines; ++i)
        list += "E" + std::to_string(i) + "|http://e" + std::to_string(i) + ".example/?q=\r\n";
    writeFile("search.egs", list);
    writeFile("settings.cfg", "[Settings]\r\nUpdateCheck=0\r\n");
    // The message comes at the first activation; the offscreen platform does
    // not always hand activation back after it, so no wait for that.
    form = std::make_unique<TForm1>(QString(), nullptr, nullptr);
    form->show();
    form->activateWindow();
    // Also waits for the box to be gone, so that the form is no longer blocked by it when the menu
    // is read.
    ASSERT_TRUE(waitUntil([&] { return boxes.seen.size() == 1 && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(boxes.seen[0].text, path("search.egs") + " is longer than Tabrix reads: only its first 1000 lines, "
                                                       "each up to 4096 bytes, are used.");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.seen[0].caption, "Tabrix");
    const QList<QAction*> items = form->PopupMenu1->actions();
    // An ASSERT, since last() below needs a list that is not empty.
    ASSERT_EQ(items.size(), MaxEngineLines);
    EXPECT_EQ(items.last()->text(), "E999");
    // Only reading is bounded: the file stays as it was.
    EXPECT_EQ(readFile("search.egs"), list);
}

TEST_F(OnlineTest, ARedirectOnTheSameHostIsFollowed)
{
    server.answer("/version.php", offer(server.url("/files/x.bin")));
    // The Location is a bare path, so scheme, host and port stay the same. The saved file still
    // takes the name from the offer, not the last part of the new address.
    server.answer("/files/x.bin",
                  "HTTP/1.0 302 Found\r\nLocation: /files/moved.bin\r\nContent-Length: 0\r\n\r\n");
    server.answer("/files/moved.bin", okWith("new version"));
    startAsking(server.url("/version.php"), false);
    form->Checkversion1->trigger();
    ASSERT_TRUE(waitUntil([&] { return boxes.seen.size() == 2 && !form->HTTPGet2->isRunning(); }));
    EXPECT_EQ(boxes.seen[1].text.section('\n', 0, 0), "New 2.9 version download to:");
    EXPECT_EQ(readFile("x.bin"), "new version");
}

TEST(THTTPGetTest, TextBeyondItsLimitEndsAsTooLongAndAFileBeyondItsLimitFails)
{
    LocalHttpServer server;
    // 65536 bytes is the longest text still accepted; the second reply has a single byte more.
    const QByteArray limitText(64 * 1024, 't');
    server.answer("/limit", okWith(limitText));
    server.answer("/beyond", okWith(limitText + "t"));
    const struct {
        const char* path;
        const char* outcome;
    } textCases[] = {{"/limit", "done"}, {"/beyond", "too long"}};
    for (const auto& c : textCases) {
        THTTPGet get;
        get.setUrl(server.url(c.path));
        get.setWaitThread(true);
        QStringList outcomes;
        QString result;
        QObject::connect(&get, &THTTPGet::doneString, [&](const QString& text) {
            // Collected in a list, so a transfer that reported two endings, or none, would fail
            // the comparison.
            outcomes << "done";
            result = text;
        });
        QObject::connect(&get, &THTTPGet::textTooLong, [&] { outcomes << "too long"; });
        QObject::connect(&get, &THTTPGet::error, [&] { outcomes << "error"; });
        get.getString();
        EXPECT_EQ(outcomes, QStringList{c.outcome}) << c.path;
        EXPECT_EQ(result, c.outcome == std::string("done") ? QString::fromLatin1(limitText) : QString());
    }

    // A file counts both what the server announces and what arrives.
    server.answer("/announced", "HTTP/1.0 200 OK\r\nContent-Length: 1001\r\n\r\n" + QByteArray(1001, 'f'));
    server.answer("/arriving", "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(1001, 'f'));
    server.answer("/within", "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(1000, 'f'));
    // The first reply is over the limit of 1000 by its header alone. The second announces nothing
    // and is over only by the bytes that come in. The third has exactly 1000 and passes, so the
    // limit itself is allowed.
    const struct {
        const char* path;
        bool binary;
        bool done;
    } fileCases[] = {{"/announced", true, false}, {"/arriving", false, false}, {"/within", false, true}};
    for (const auto& c : fileCases) {
        // A new folder for each case, so whatever a failed transfer left behind would be found at
        // the end.
        QTemporaryDir dir;
        THTTPGet get;
        THTTPGet::Limits limits;
        limits.maxFile = 1000;
        get.setLimits(limits);
        get.setUrl(server.url(c.path));
        get.setFileName(dir.filePath("f.bin"));
        get.setBinaryData(c.binary);
        get.setWaitThread(true);
        bool done = false;
        bool failed = false;
        QObject::connect(&get, &THTTPGet::doneFile, [&] { done = true; });
        QObject::connect(&get, &THTTPGet::error, [&] { failed = true; });
        get.getFile();
        EXPECT_EQ(done, c.done) << c.path;
        EXPECT_EQ(failed, !c.done) << c.path;
        EXPECT_EQ(folderEntries(dir.path()), c.done ? QStringList{"f.bin"} : QStringList{}) << c.path;
    }
}

// A server on a thread of its own that sends its head, then its piece again
// and again as fast as the client takes it, up to `most` bytes. Only such a
// server outruns the window's thread: Qt then holds back readyRead while
// more data is queued, and whatever is not bounded below it piles up.
class FloodServer {
public:
    FloodServer(const QByteArray& head, const QByteArray& piece, qint64 most)
    {
        // Plain sockets, because a Qt socket would need an event loop in the server's thread.
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The address was zeroed, so the port is 0 and the system chooses one. The port is read
        // back below.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The socket is already listening here, so a client may connect before the thread gets as
        // far as accept(). Head and piece are captured by value because the thread outlives the
        // constructor.
        thread_ = std::thread([this, head, piece, most] {
            const int client = ::accept(listener_, nullptr, nullptr);
            // Taken when the listener is shut down without a client having come; the thread then
            // just ends.
            if (client < 0)
                return;
            std::string request;
            char buffer[1024];
            // Reads up to the blank line after the request's headers. A body is not waited for, so
            // this server suits GET requests.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            const auto send = [&](const QByteArray& bytes) {
                // Blocks while the client does not read, so `sent_` tells how much the client and
                // the sockets on the way really took. MSG_NOSIGNAL turns a closed connection into
                // an error result; otherwise the signal would end the whole test program.
                const ssize_t n = ::send(client, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL);
                if (n > 0)
                    sent_ += n;
                return n == bytes.size();
            };
            if (send(head)) {
                // The condition does all the work. The loop ends at `most` bytes or when a send
                // fails or falls short, as happens once the client hangs up.
                while (sent_ < most && send(piece)) {
                }
            }
            ::close(client);
        });
    }

    ~FloodServer()
    {
        // The thread must be joined before the object goes, since destroying a joinable
        // std::thread ends the program. The listener is closed only after that, when the thread no
        // longer uses it.
        sentInAll();
        ::close(listener_);
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/flood").arg(port_); }
    // Waits for the server to stop sending, and tells how much it sent.
    qint64 sentInAll()
    {
        ::shutdown(listener_, SHUT_RDWR);
        // A test calls this and then the destructor does again, so the join must happen only once.
        // The shutdown above wakes an accept() that still waits. A thread that is sending ends
        // when the client has gone, so the transfer should be over before this is called.
        if (thread_.joinable())
            thread_.join();
        return sent_;
    }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    // Atomic, because the server's thread adds to it while another thread may read it.
    std::atomic<qint64> sent_ = 0;
};

// However the body is framed, what arrives counts against the limits: an
// endless reply ends there, and the server gets to send little beyond them
// (what the sockets on the way hold), where it once sent gigabytes.
TEST(THTTPGetTest, AnEndlessReplyEndsAtItsLimitWhateverItsFraming)
{
    // 256 MB, so that the flood has an end even if a limit did not work.
    constexpr qint64 Most = 256 * 1024 * 1024;
    const QByteArray piece(64 * 1024, 'e');
    // Each framing is tried with a body that never ends: chunks, no framing at all, and an
    // announced length of 2^40 bytes. Texts must end as "too long", files as an error.
    const struct {
        const char* name;
        QByteArray head;
        QByteArray piece;
        bool file;
        bool binary;
        const char* outcome;
    } cases[] = {
        {"chunked text", ChunkedHead, chunk(piece), false, false, "too long"},
        {"unframed text", "HTTP/1.0 200 OK\r\n\r\n", piece, false, false, "too long"},
        {"chunked file", ChunkedHead, chunk(piece), true, false, "error"},
        {"chunked binary file", ChunkedHead, chunk(piece), true, true, "error"},
        {"file announced too long", "HTTP/1.0 200 OK\r\nContent-Length: 1099511627776\r\n\r\n", piece, true, true,
         "error"},
        {"unframed file", "HTTP/1.0 200 OK\r\n\r\n", piece, true, false, "error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FloodServer server(c.head, c.piece, Most);
        QTemporaryDir dir;
        THTTPGet get;
        THTTPGet::Limits limits;
        // Only the file limit is lowered, to 1 MB; the other limits keep their defaults, including
        // the one that ends the texts.
        limits.maxFile = 1024 * 1024;
        get.setLimits(limits);
        get.setUrl(server.url());
        get.setFileName(dir.filePath("f.bin"));
        get.setBinaryData(c.binary);
        QStringList outcomes;
        QObject::connect(&get, &THTTPGet::doneString, [&] { outcomes << "done"; });
        QObject::connect(&get, &THTTPGet::doneFile, [&] { outcomes << "done"; });
        QObject::connect(&get, &THTTPGet::textTooLong, [&] { outcomes << "too long"; });
        QObject::connect(&get, &THTTPGet::error, [&] { outcomes << "error"; });
        // Without setWaitThread() the call only starts the transfer, so its end is waited for
        // below.
        c.file ? get.getFile() : get.getString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !get.isRunning(); }, PatienceMs));
        EXPECT_EQ(outcomes, QStringList{c.outcome});
        // Far above the 1 MB limit, to leave room for what the socket buffers hold, but far below
        // the 256 MB that an unchecked transfer would have drawn.
        EXPECT_LT(server.sentInAll(), 32 * 1024 * 1024);
        EXPECT_EQ(folderEntries(dir.path()), QStringList{});
    }
}

// Another port of the same host may be another program's.
TEST(THTTPGetTest, ARedirectIsFollowedOnlyToTheSameSchemeHostAndPort)
{
    LocalHttpServer server;
    LocalHttpServer other;
    server.answer("/moved", okWith("here"));
    other.answer("/moved", okWith("elsewhere"));
    // An outcome other than "error" is the text received, so "elsewhere" would show that the other
    // server had been reached. The "localhost" case leads to the same server, and only the host
    // name differs.
    const struct {
        const char* name;
        QString location;
        const char* outcome;
    } cases[] = {
        {"SamePlace", server.url("/moved"), "here"},
        {"RelativePath", "/moved", "here"},
        {"AnotherPort", other.url("/moved"), "error"},
        {"AnotherHostName", server.url("/moved", "localhost"), "error"},
        {"HttpsOnAnotherPort", QString(server.url("/moved")).replace("http://", "https://"), "error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answer("/go", "HTTP/1.0 302 Found\r\nLocation: " + c.location.toUtf8() +
                                 "\r\nContent-Length: 0\r\n\r\n");
        THTTPGet get;
        get.setUrl(server.url("/go"));
        get.setWaitThread(true);
        QString outcome;
        QObject::connect(&get, &THTTPGet::doneString, [&](const QString& text) { outcome = text; });
        QObject::connect(&get, &THTTPGet::error, [&] { outcome = "error"; });
        get.getString();
        EXPECT_EQ(outcome, c.outcome);
    }
    // Looks at the other server itself: a refused redirect must not even send a request there.
    EXPECT_EQ(other.count("/moved"), 0);
}

// ---- A hostile server -------------------------------------------------------

// What the folder holds, subfolders included: one line per entry with its
// kind, mode and bytes.
QStringList folderState(const QString& root)
{
    QStringList lines;
    // System entries include links whose target does not exist, which would otherwise be left out.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString line = QDir(root).relativeFilePath(info.filePath()) +
                       QStringLiteral(" %1 %2")
                           .arg(info.isSymLink() ? "link"
                                : info.isDir()   ? "folder"
                                                 : "file")
                           .arg(static_cast<int>(info.permissions()), 0, 16);
        QFile file(info.filePath());
        // Hexadecimal keeps the bytes of a file on one line and free of encoding questions. For a
        // link to a file these are the bytes of its target, so a change made through the link
        // would show as well.
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            line += QLatin1Char(' ') + QString::fromLatin1(file.readAll().toHex());
        lines << line;
    }
    // The iterator promises no order, and two states can be compared only if their lines are
    // sorted alike.
    lines.sort();
    return lines;
}

QStringList executableFiles(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // One execute bit is enough, whether for the owner, the group or others.
        if (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther))
            found << info.fileName();
    }
    found.sort();
    return found;
}

// The test program's own name. The tests put a file of this name into the folder to play the part
// of the running program.
QString ownFileName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

const char* const Markup = "<h1>CRITICAL UPDATE</h1><a href=\"http://evil.example/\">click</a>";
const char* const Program = "#!/bin/sh\necho owned\n";

struct HostileCase {
    const char* name;
    // Answers /version.php and whatever else the case needs.
    std::function<void(LocalHttpServer&)> serve;
    // The boxes shown, in order; "%1" is the program folder.
    QStringList messages;
    // A path the program must never ask for.
    const char* untouched = nullptr;
    // A file the case lets land, and its bytes.
    const char* landed = nullptr;
    // The transfer's speed window, shortened; 0 keeps a minute.
    int windowMs = 0;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// A newer version under `name`, from /files/evil, which serves a program.
std::function<void(LocalHttpServer&)> offering(const QString& name)
{
    // The name is captured by value because the function runs later, when the test has its server
    // and the port is known.
    return [name](LocalHttpServer& server) {
        server.answer("/version.php",
                      okWith("2,9\r\n2.9\r\n" + name.toUtf8() + "\r\n" + server.url("/files/evil").toUtf8()));
        server.answer("/files/evil", okWith(Program));
    };
}

// A newer version x.bin from /files/x.bin, which `serve` answers.
std::function<void(LocalHttpServer&)> downloading(std::function<void(LocalHttpServer&)> serve)
{
    return [serve](LocalHttpServer& server) {
        // The version reply comes first, then `serve` adds the reply for /files/x.bin, which is
        // what differs between the cases.
        server.answer("/version.php", offer(server.url("/files/x.bin"), "x.bin"));
        serve(server);
    };
}

std::vector<HostileCase> hostileCases()
{
    const QString downFail = QStringLiteral("Download failed!");
    // The first case wraps offering() in a lambda so that ownFileName() is called when the test
    // runs. The list may be built before the application object exists, and applicationFilePath()
    // needs one.
    return {
        {"OwnFileName", [](LocalHttpServer& s) { offering(ownFileName())(s); }, {NotNew}, "/files/evil"},
        {"SettingsFile", offering("settings.cfg"), {NotNew}, "/files/evil"},
        {"SettingsFileInCapitals", offering("SETTINGS.CFG"), {NotNew}, "/files/evil"},
        {"EngineList", offering("search.egs"), {NotNew}, "/files/evil"},
        {"LanguageFolder", offering("sub/lang"), {NotNew}, "/files/evil"},
        {"DotName", offering(".profile"), {NotNew}, "/files/evil"},
        // The name that would be written ends at the NUL or control character.
        {"OwnFileNameBeforeANul", [](LocalHttpServer& s) { offering(ownFileName() + QChar(u'\0') + ".zip")(s); },
         {NotNew}, "/files/evil"},
        {"SettingsFileBeforeANul", offering(QStringLiteral("settings.cfg") + QChar(u'\0') + ".zip"), {NotNew},
         "/files/evil"},
        {"QtConfBeforeANul", offering(QStringLiteral("qt.conf") + QChar(u'\0') + ".zip"), {NotNew},
         "/files/evil"},
        {"EngineListBeforeAControlCharacter", offering("search.egs\x01.zip"), {NotNew}, "/files/evil"},
        {"EndlessChunkedVersionReply",
         [](LocalHttpServer& s) {
             // The first chunk is a complete offer up to a '?', and each later chunk only makes
             // the query longer. The text therefore passes its limit and must be dropped as a
             // whole, without a request for the file.
             s.stream("/version.php",
                      ChunkedHead + chunk("2,9\r\n2.9\r\nx.bin\r\n" + s.url("/files/x.bin").toUtf8() + "?"),
                      chunk(QByteArray(16 * 1024, 'x')), 1);
             s.answer("/files/x.bin", okWith(Program));
         },
         {NotNew},
         "/files/x.bin"},
        {"EndlessChunkedDownload",
         downloading([](LocalHttpServer& s) { s.stream("/files/x.bin", ChunkedHead, chunk(Program), 1); }),
         {Offer, downFail}},
        // Four good lines, the last one never ending: cut short, it would read as an offer.
        {"EndlessVersionReply",
         [](LocalHttpServer& s) {
             s.stream("/version.php",
                      "HTTP/1.0 200 OK\r\n\r\n2,9\r\n2.9\r\nx.bin\r\n" + s.url("/files/x.bin").toUtf8() + "?",
                      QByteArray(16 * 1024, 'x'), 1);
             s.answer("/files/x.bin", okWith(Program));
         },
         {NotNew},
         "/files/x.bin"},
        // It sends a byte now and then, so only the announced size can end it.
        {"TeraByteContentLength",
         downloading([](LocalHttpServer& s) {
             s.stream("/files/x.bin", "HTTP/1.0 200 OK\r\nContent-Length: 1099511627776\r\n\r\n", "x", 50);
         }),
         {Offer, downFail}},
        {"SlowDrip",
         downloading([](LocalHttpServer& s) {
             // One byte every 10 ms gives about 30 bytes in the window of 300 ms. Without a rule
             // on speed, the 100000 bytes would take more than 1000 seconds.
             s.stream("/files/x.bin", "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n", "d", 10);
         }),
         {Offer, downFail},
         nullptr,
         nullptr,
         300},
        {"DownloadRedirectedToAnotherHost",
         downloading([](LocalHttpServer& s) {
             // "localhost" is this very server, so a redirect that was followed after all would
             // show up in count().
             s.answer("/files/x.bin",
                      "HTTP/1.0 302 Found\r\nLocation: " + s.url("/elsewhere/x.bin", "localhost").toUtf8() +
                          "\r\nContent-Length: 0\r\n\r\n");
             s.answer("/elsewhere/x.bin", okWith(Program));
         }),
         {Offer, downFail},
         "/elsewhere/x.bin"},
        {"CheckRedirectedToAnotherHost",
         [](LocalHttpServer& s) {
             s.answer("/version.php", "HTTP/1.0 302 Found\r\nLocation: " +
                                          s.url("/elsewhere/version.php", "localhost").toUtf8() +
                                          "\r\nContent-Length: 0\r\n\r\n");
             s.answer("/elsewhere/version.php", offer(s.url("/files/x.bin"), "x.bin"));
         },
         {NoServer},
         "/elsewhere/version.php"},
        {"MarkupInTheLabel",
         [](LocalHttpServer& s) {
             // The label is shown to the user in both boxes. It must appear letter for letter, and
             // the test also checks that each box is set to plain text.
             s.answer("/version.php", okWith("2,9\r\n" + QByteArray(Markup) + "\r\nnotes.txt\r\n" +
                                             s.url("/files/notes.txt").toUtf8()));
             s.answer("/files/notes.txt", okWith("notes"));
         },
         {QStringLiteral("New %1 version available, download now?").arg(Markup),
          QStringLiteral("New ") + Markup + QStringLiteral(" version download to:\n%1notes.txt\nOpen directory?")},
         nullptr,
         "notes.txt"},
    };
}

class HostileServerTest : public OnlineTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileServerTest, NothingInTheProgramFolderChangesAndNothingRunnableAppears)
{
    const HostileCase& c = GetParam();
    // The folder holds what the program runs and reads.
    writeFile(ownFileName(), "#!/bin/sh\necho tabrix\n");
    ASSERT_TRUE(QFile::setPermissions(
        path(ownFileName()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    writeFile("search.egs", DefaultList);
    ASSERT_TRUE(QDir().mkpath(path("lang")));
    writeFile("lang/German.lng", "[Language]\r\nfile=Datei\r\n");
    // The replies must be in place before the check is triggered, or it would get a 404.
    c.serve(server);
    startAsking(server.url("/version.php"), false);
    // Shortens the window for both the check and the download; the remaining limits stay at their
    // defaults.
    if (c.windowMs) {
        THTTPGet::Limits limits;
        limits.windowMs = c.windowMs;
        form->HTTPGet1->setLimits(limits);
        form->HTTPGet2->setLimits(limits);
    }
    // Taken after the start, so anything the form writes while starting is already part of it and
    // does not count as a change.
    const QStringList before = folderState(folder.path());

    form->Checkversion1->trigger();
    ASSERT_TRUE(waitUntil([&] {
        // Both transfers must be idle as well as the boxes counted, as a transfer still running
        // could yet write to the folder.
        return boxes.seen.size() == static_cast<std::size_t>(c.messages.size()) &&
               !form->HTTPGet1->isRunning() && !form->HTTPGet2->isRunning();
    }));

    QStringList shown;
    for (const BoxWatcher::Box& box : boxes.seen) {
        shown << box.text;
        EXPECT_EQ(box.format, Qt::PlainText) << box.text.toStdString();
    }
    QStringList expected;
    // Only messages with a marker are filled in; calling arg() on a text without one makes Qt
    // print a warning.
    for (const QString& message : c.messages)
        expected << (message.contains("%1") ? message.arg(folder.path() + "/") : message);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(form->windowTitle(), "Tabrix");
    if (c.untouched) {
        EXPECT_EQ(server.count(c.untouched), 0);
    }

    QStringList after = folderState(folder.path());
    if (c.landed) {
        const QString landed = QString::fromLatin1(c.landed);
        ASSERT_TRUE(QFileInfo::exists(path(landed)));
        // Takes out the one file the case allows. The space after the name keeps a longer name
        // with the same beginning in the list. What remains must equal the state before.
        after.removeIf([&](const QString& line) { return line.startsWith(landed + " "); });
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(executableFiles(folder.path()), QStringList{ownFileName()});
}

INSTANTIATE_TEST_SUITE_P(Replies, HostileServerTest, testing::ValuesIn(hostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

// A download is a new file that nobody runs. It never replaces what has its
// name (a user's file, a link, or what a link points to, a folder): it takes
// the first free numbered name, and the message names the file it became.
TEST_F(OnlineTest, ADownloadTakesTheFirstFreeNameAndReplacesNothing)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // Lies outside the program folder and is reached only through link.bin, so writing through
    // that link would change it.
    const QString outside = elsewhere.filePath("outside.sh");
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    writeFile("mydata.csv", "a,b\r\n1,2\r\n");
    writeFile("mydata (1).csv", "c,d\r\n");
    writeFile("x.bin", "#!/bin/sh\necho old\n");
    const QFileDevice::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(path("x.bin"), executable));
    ASSERT_TRUE(QFile::setPermissions(outside, executable));
    ASSERT_TRUE(QFile::link(outside, path("link.bin")));
    // Points to a file that does not exist. Writing through the link would create gone.bin, which
    // the end of the test rules out.
    ASSERT_TRUE(QFile::link(path("gone.bin"), path("dangling.bin")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.bin"));
    startAsking(server.url("/version.php"), false);
    const QStringList before = folderState(folder.path());
    const QString outsideBefore = folderState(elsewhere.path()).join('\n');

    // The order matters: the last case expects "x (2).bin" because the first has taken "x
    // (1).bin". For mydata.csv both the name and its (1) exist from the start. MYDATA.csv is free
    // because the file system tells capitals apart.
    const struct {
        const char* offered;
        const char* landed;
    } cases[] = {
        {"x.bin", "x (1).bin"},
        {"mydata.csv", "mydata (2).csv"},
        {"link.bin", "link (1).bin"},
        {"dangling.bin", "dangling (1).bin"},
        {"folder.bin", "folder (1).bin"},
        {"MYDATA.csv", "MYDATA.csv"},
        // Once more: the earlier download's name is taken now.
        {"x.bin", "x (2).bin"},
    };
    QStringList landed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered);
        boxes.seen.clear();
        // The body names the file it should end in, so two downloads that swapped places would be
        // noticed.
        const QByteArray body = QByteArray("new ") + c.landed;
        server.answer("/files/" + QByteArray(c.offered), okWith(body));
        server.answer("/version.php", offer(server.url((std::string("/files/") + c.offered).c_str()), c.offered));
        form->Checkversion1->trigger();
        ASSERT_TRUE(waitUntil([&] { return boxes.seen.size() == 2 && !form->HTTPGet2->isRunning(); }));
        EXPECT_EQ(boxes.seen[1].text, "New 2.9 version download to:\n" + path(c.landed) + "\nOpen directory?");
        const QFileInfo file(path(c.landed));
        EXPECT_FALSE(file.isSymLink());
        // Read and write for the owner, read for the rest, and no execute bit, although the x.bin
        // beside it has one. Qt reports the current user's rights separately, so the User flags
        // are set along with the Owner flags.
        EXPECT_EQ(file.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                          QFile::ReadGroup | QFile::ReadOther);
        EXPECT_EQ(readFile(c.landed), body.toStdString());
        landed << c.landed;
    }
    QStringList after = folderState(folder.path());
    after.removeIf([&](const QString& line) {
        // The name with the space after it matches only its own line: "x (1).bin " does not fit
        // the line of x.bin.
        return std::any_of(landed.begin(), landed.end(), [&](const QString& name) { return line.startsWith(name + " "); });
    });
    EXPECT_EQ(after, before);
    EXPECT_EQ(folderState(elsewhere.path()).join('\n'), outsideBefore);
    EXPECT_FALSE(QFileInfo::exists(path("gone.bin")));
}

// ---- The list editor ----------------------------------------------------------

// Runs `edit` on the list editor once Search Engines has opened it; `edit`
// must close it.
void openEditor(TForm1& form, std::function<void(TForm2*)> edit)
{
    // Must be set up before the trigger, because the trigger does not come back until the editor
    // is closed.
    onNextModal<TForm2>(std::move(edit));
    form.SearchEngines1->trigger();
}

TEST_F(OnlineTest, TheEditorOffersTheDefaultListUntilSaveWritesIt)
{
    start();
    // Without search.egs the menu is empty, although the editor offers the default list.
    EXPECT_TRUE(form->PopupMenu1->actions().isEmpty());
    openEditor(*form, [this](TForm2* editor) {
        EXPECT_EQ(editor->windowTitle(), "Tabrix - Search Engines");
        EXPECT_EQ(editor->size(), QSize(304, 227));
        EXPECT_EQ(editor->minimumSize(), editor->maximumSize());
        EXPECT_EQ(editor->Label1->text(), "Format: Name|Url");
        // The main window's font, the label in bold.
        EXPECT_EQ(editor->font(), form->font());
        EXPECT_EQ(editor->Label1->font().family(), form->font().family());
        EXPECT_TRUE(editor->Label1->font().bold());
        EXPECT_EQ(editor->Button1->text(), "Save");
        EXPECT_EQ(editor->Button2->text(), "Cancel");
        // The editor uses '\n' between lines and shows no empty line for the final break, hence
        // the last character is cut off.
        EXPECT_EQ(editor->Memo1->toPlainText(),
                  QString::fromLatin1(DefaultList).replace("\r\n", "\n").chopped(1));
        QTest::mouseClick(editor->Button1, Qt::LeftButton);
    });
    EXPECT_EQ(readFile("search.egs"), DefaultList);
    // Rebuilt from the file, the saved position 0 chosen again.
    EXPECT_EQ(menuItems(form->PopupMenu1), QStringList({"Google:1", "-:2", "Bing:3", "Yahoo:4"}));
    EXPECT_EQ(checkedPositions(form->PopupMenu1), std::vector<int>{0});
}

TEST_F(OnlineTest, SavedEditsReplaceTheListAndTheMenu)
{
    writeFile("search.egs", DefaultList);
    start();
    // Position 3 is Yahoo in the old list. What is remembered is the position, not the name, as
    // the end of the test shows.
    form->PopupMenu1->actions().at(3)->trigger();
    openEditor(*form, [](TForm2* editor) {
        editor->Memo1->setPlainText(
            "Caf\u00e9|cafe.example/?q=\n\nA|http://a.example/?q=\nB|http://b.example/?q=\n");
        QTest::mouseClick(editor->Button1, Qt::LeftButton);
    });
    // Saved as UTF-8 with CR LF, so the one character after "Caf" becomes the two bytes C3 A9.
    EXPECT_EQ(readFile("search.egs"),
              "Caf\xC3\xA9|cafe.example/?q=\r\n\r\nA|http://a.example/?q=\r\nB|http://b.example/?q=\r\n");
    EXPECT_EQ(menuItems(form->PopupMenu1), QStringList({"Caf\u00e9:1", "-:2", "A:3", "B:4"}));
    // The position chosen before (3) now holds B.
    EXPECT_EQ(checkedPositions(form->PopupMenu1), std::vector<int>{3});
    const GridCoord cur = form->cellTable().current();
    form->cellTable().setCell(cur.col, cur.row, "x");
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(opened, std::vector<QByteArray>{"http://b.example/?q=x"});
}

TEST_F(OnlineTest, CancelKeepsTheFileButTheEditorKeepsTheEdits)
{
    writeFile("search.egs", "A|http://a.example/?q=\r\n");
    start();
    openEditor(*form, [](TForm2* editor) {
        EXPECT_EQ(editor->Memo1->toPlainText(), "A|http://a.example/?q=");
        editor->Memo1->setPlainText("B|http://b.example/?q=");
        QTest::mouseClick(editor->Button2, Qt::LeftButton);
    });
    EXPECT_EQ(readFile("search.egs"), "A|http://a.example/?q=\r\n");
    EXPECT_EQ(menuItems(form->PopupMenu1), QStringList({"A:1"}));

    QString shown;
    // The same editor window is opened again, so it still holds the text that was cancelled.
    // Closing it must not write the file either.
    openEditor(*form, [&](TForm2* editor) {
        shown = editor->Memo1->toPlainText();
        editor->close();
    });
    EXPECT_EQ(shown, "B|http://b.example/?q=");
    EXPECT_EQ(readFile("search.egs"), "A|http://a.example/?q=\r\n");
}

TEST_F(OnlineTest, AFailedSaveNamesTheFileAndKeepsTheEditorOpen)
{
    // A folder of that name stands in the way of the file, which makes saving fail for any user.
    ASSERT_TRUE(QDir(folder.path()).mkdir("search.egs"));
    start();
    bool openAfterSave = false;
    openEditor(*form, [&](TForm2* editor) {
        QTest::mouseClick(editor->Button1, Qt::LeftButton);
        // Noted inside the callback, because the editor is closed by the time openEditor()
        // returns. The error box has been answered by then, as the click returns only after it.
        openAfterSave = editor->isVisible();
        QTest::mouseClick(editor->Button2, Qt::LeftButton);
    });
    EXPECT_TRUE(openAfterSave);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Cannot create file \"" + path("search.egs") + "\". Is a directory.");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(QFileInfo(path("search.egs")).isDir());
    // A failed save must not leave a temporary file next to the folder.
    EXPECT_EQ(folderEntries(folder.path()), QStringList({"search.egs", "settings.cfg"}));
}

TEST_F(OnlineTest, TheEditorTakesTheTextsOfTheLanguageApplied)
{
    ASSERT_TRUE(QDir().mkpath(path("lang")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TABRIX_LANG_DIR "/German.lng"), path("lang/German.lng")));
    start();
    // The editor has not been opened yet, so this shows that its texts change with the language
    // and not when it is shown.
    form->langtolang("German");
    EXPECT_EQ(form->Form2->windowTitle(), "Tabrix - Suchmaschinen");
    EXPECT_EQ(form->Form2->Label1->text(), "Format: Name|URL");
    EXPECT_EQ(form->Form2->Button1->text(), "Speichern");
    EXPECT_EQ(form->Form2->Button2->text(), "Abbrechen");
}
} // namespace
