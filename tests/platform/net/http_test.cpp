// The HTTP client against a real server on loopback: replies, error kinds, limits, images,
// file addresses, and a routine that awaits a request.
#include "platform/net/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine_fixture.h"
#include "loopback_server.h"
#include "platform/core/paths.h"
#include "platform/render/texture.h"
#include "platform/scene/component.h"
#include "png_bytes.h"

namespace mb {
namespace {

// Advances the transfers until `req` is done, for at most `seconds` of real time.
bool Await(const std::shared_ptr<HttpRequest>& req, double seconds = 5) {
  // The steady clock keeps the deadline right even if the system's time of day is changed during a
  // test.
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!req->isDone() && std::chrono::steady_clock::now() < until) {
    // The transfers advance on this thread, so without the call the loop would just run out its
    // time. The short sleep leaves room for the server's threads.
    Http::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asks the request rather than the clock, so one that finishes in the last Pump before the
  // deadline still counts. A request already done returns at once.
  return req->isDone();
}

class HttpTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Http::Init();
  }
  // Ends transfers a failed test may have left running before the engine is torn down; the server,
  // a member, is still up at this point.
  void TearDown() override {
    Http::AbortAll();
    EngineTest::TearDown();
  }
  // Each test gets its own server and port, so paths registered in one test do not exist in
  // another.
  test::LoopbackServer server_;
};

TEST_F(HttpTest, TextReplyArrives) {
  server_.Serve("/feed", R"([{"PackageName":"a.b"}])");
  auto req = Http::Get(server_.Url("/feed"));
  EXPECT_FALSE(req->isDone());
  ASSERT_TRUE(Await(req));
  EXPECT_EQ(req->result(), HttpResult::Success);
  EXPECT_FALSE(req->isNetworkError());
  EXPECT_FALSE(req->isHttpError());
  EXPECT_EQ(req->responseCode(), 200);
  EXPECT_EQ(req->text(), R"([{"PackageName":"a.b"}])");
  EXPECT_TRUE(req->error().empty());
  EXPECT_EQ(Http::ActiveCount(), 0);
}

// Each way a request can go wrong, and how it is told apart.
TEST_F(HttpTest, FailuresAreToldApartByKind) {
  server_.Serve("/missing", "no such feed", 404, "text/plain");
  server_.Serve("/big", std::string(5000, 'x'), 200, "text/plain");
  // 8388608 bytes sent in chunks of 16384 with no declared length. The first chunk alone passes
  // the limit of 1000, so the client's own count has to stop it.
  server_.ServeChunked("/endless", 8u << 20);
  server_.Serve("/slow", "late", 200, "text/plain", 3000);
  // Registered directly on the server because Serve has no way to send a redirect. The client must
  // not follow an http answer to a local file.
  server_.server().Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/hostname");
  });
  std::string refused = "http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()) + "/";

  // Each options object tightens one limit and leaves the other at its default, so a case fails
  // for the reason it names. The 0.3 s time-out runs out well before the 3000 ms handler answers.
  HttpOptions small;
  small.maxBytes = 1000;
  HttpOptions quick;
  quick.totalTimeoutSeconds = 0.3f;

  struct Case {
    const char* name;
    std::string url;
    HttpOptions options;
    HttpResult result;
    long code;
    std::string body;
    // Looked for anywhere in the message, so the rest of the wording is free to differ.
    std::string errorFragment;
  };
  std::vector<Case> cases = {
      {"status 404 keeps its body",
       server_.Url("/missing"),
       {},
       HttpResult::ProtocolError,
       404,
       "no such feed",
       "HTTP 404"},
      {"connection refused", refused, {}, HttpResult::ConnectionError, 0, "", "127.0.0.1"},
      {"longer than the limit", server_.Url("/big"), small, HttpResult::DataProcessingError, 200,
       "", "larger than 1000 bytes"},
      {"endless stream without a length", server_.Url("/endless"), small,
       HttpResult::DataProcessingError, 200, "", "larger than 1000 bytes"},
      {"slower than the total time-out", server_.Url("/slow"), quick, HttpResult::ConnectionError,
       0, "", "/slow"},
      {"redirect to a file",
       server_.Url("/to-file"),
       {},
       HttpResult::ConnectionError,
       0,
       "",
       "/to-file"},
      {"another scheme",
       "ftp://127.0.0.1/feed",
       {},
       HttpResult::ConnectionError,
       0,
       "",
       "not an http or https address"},
      {"a file address where none is allowed",
       "file:///etc/hostname",
       {},
       HttpResult::ConnectionError,
       0,
       "",
       "not allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto req = Http::Get(c.url, c.options);
    ASSERT_TRUE(Await(req));
    EXPECT_EQ(req->result(), c.result);
    // There is no successful row in the table, so whatever is not a protocol error must count as a
    // network error. That includes a reply cut for its size, although the server was reached.
    EXPECT_EQ(req->isNetworkError(), c.result != HttpResult::ProtocolError);
    EXPECT_EQ(req->isHttpError(), c.result == HttpResult::ProtocolError);
    // The code 0 in the connection error rows is not compared.
    if (c.result != HttpResult::ConnectionError) {
      EXPECT_EQ(req->responseCode(), c.code);
    }
    // A reply cut at the limit must leave no partial text behind, even though some of it had
    // arrived.
    EXPECT_EQ(req->text(), c.body);
    EXPECT_NE(req->error().find(c.errorFragment), std::string::npos) << req->error();
  }
}

TEST_F(HttpTest, ImagesAreDecodedOrRefused) {
  server_.Serve("/icon.png", test::PngBytes(8, 4), 200, "image/png");
  server_.Serve("/not-image", "<html>hello</html>", 200, "text/html");
  // One pixel too wide and one pixel high: a tiny image in total, refused for the length of its
  // side alone.
  server_.Serve("/huge.png", test::PngBytes(kMaxImageSidePixels + 1, 1), 200, "image/png");
  // A valid picture, so the missing texture further down must come from the status and not from a
  // failed decode.
  server_.Serve("/gone.png", test::PngBytes(8, 4), 404, "image/png");

  auto ok = Http::GetTexture(server_.Url("/icon.png"));
  ASSERT_TRUE(Await(ok));
  ASSERT_EQ(ok->result(), HttpResult::Success);
  ASSERT_NE(ok->texture(), nullptr);
  EXPECT_EQ(ok->texture()->width(), 8);
  EXPECT_EQ(ok->texture()->height(), 4);
  // Checks a decoded byte too, as the right size alone would not show that the pixels were filled
  // in.
  EXPECT_EQ(ok->texture()->pixels()[0], 200);

  for (const char* path : {"/not-image", "/huge.png"}) {
    SCOPED_TRACE(path);
    auto bad = Http::GetTexture(server_.Url(path));
    ASSERT_TRUE(Await(bad));
    EXPECT_EQ(bad->result(), HttpResult::DataProcessingError);
    EXPECT_TRUE(bad->isNetworkError());
    EXPECT_EQ(bad->texture(), nullptr);
  }
  // An error status is reported as such; its body is not decoded.
  auto gone = Http::GetTexture(server_.Url("/gone.png"));
  ASSERT_TRUE(Await(gone));
  EXPECT_EQ(gone->result(), HttpResult::ProtocolError);
  EXPECT_EQ(gone->texture(), nullptr);
}

TEST_F(HttpTest, FileAddressesWhenAllowed) {
  namespace fs = std::filesystem;
  std::string dir = Paths::Data("http_files");
  fs::create_directories(dir);
  { std::ofstream(dir + "/feed.json") << "[]"; }
  { std::ofstream(dir + "/big.json") << std::string(2000, ' '); }
  // The limit sits between the two files: the 2 bytes of feed.json pass and the 2000 of big.json
  // do not.
  HttpOptions files;
  files.allowLocalFiles = true;
  files.maxBytes = 1000;

  auto ok = Http::Get("file://" + dir + "/feed.json", files);
  EXPECT_FALSE(ok->isDone());  // never completes inside the call
  ASSERT_TRUE(Await(ok));
  EXPECT_EQ(ok->result(), HttpResult::Success);
  EXPECT_EQ(ok->text(), "[]");

  // A file that cannot be read is reported like a server that cannot be reached. A readable one
  // over the limit gives the same result kind as an oversized HTTP reply.
  auto missing = Http::Get("file://" + dir + "/nothing.json", files);
  ASSERT_TRUE(Await(missing));
  EXPECT_EQ(missing->result(), HttpResult::ConnectionError);

  // The directory exists, so this covers an address that can be found but is not a file.
  auto folder = Http::Get("file://" + dir, files);
  ASSERT_TRUE(Await(folder));
  EXPECT_EQ(folder->result(), HttpResult::ConnectionError);

  auto big = Http::Get("file://" + dir + "/big.json", files);
  ASSERT_TRUE(Await(big));
  EXPECT_EQ(big->result(), HttpResult::DataProcessingError);
  fs::remove_all(dir);
}

TEST_F(HttpTest, AbortEndsARunningRequest) {
  server_.Serve("/slow", "late", 200, "text/plain", 3000);
  auto req = Http::Get(server_.Url("/slow"));
  // Gives the transfer a turn first, so the abort meets a request already handed to the client's
  // pump.
  Http::Pump();
  req->Abort();
  // Waits 1 s at most while the handler holds its answer for 3 s, so finishing in time must be due
  // to the abort.
  ASSERT_TRUE(Await(req, 1));
  EXPECT_EQ(req->result(), HttpResult::ConnectionError);
  EXPECT_EQ(Http::ActiveCount(), 0);
}

// A routine waits for a request with co_await; the engine's tick drives the transfer.
class Fetcher : public Component {
  MB_COMPONENT(Fetcher)
 public:
  std::string address;
  std::string got;
  // Negative means not finished; the test's loop runs until a frame number replaces it.
  int frameDone = -1;
  Routine Fetch() {
    // The local pointer lives in the coroutine's frame, so the request is kept alive while the
    // routine is suspended.
    auto req = Http::Get(address);
    co_await req;
    got = req->text();
    // Set last, so once the loop sees a frame number the text is already in `got`.
    frameDone = Time::frameCount();
  }
};

TEST_F(HttpTest, RoutineAwaitsARequestWhileFramesGoOn) {
  server_.Serve("/slowish", "done", 200, "text/plain", 100);
  auto* f = GameObject::Create("F")->AddComponent<Fetcher>();
  f->address = server_.Url("/slowish");
  // Calling Fetch makes the routine and StartCoroutine hands it to the component to run. The
  // address must be set before this.
  f->StartCoroutine(f->Fetch());
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int frames = 0;
  // There is no Http::Pump here: Tick has to move the transfer and resume the routine. If it did
  // not, the loop would end after 5 s and `got` would still be empty.
  while (f->frameDone < 0 && std::chrono::steady_clock::now() < until) {
    Tick();
    ++frames;
    // With the reply held back 100 ms and about 2 ms slept per frame, dozens of frames can pass,
    // far more than the two that the last check needs.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(f->got, "done");
  EXPECT_GT(frames, 1);  // the frame loop kept running while the reply was on its way
}

}  // namespace
}  // namespace mb
