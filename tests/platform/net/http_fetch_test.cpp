// The browser's HTTP backend on the desktop, against a fake of the page's fetch calls: the reply
// kinds, the size limit cut while the reply arrives, aborts, and a transfer the page refuses.
#include <gtest/gtest.h>

#include <map>

#include "platform/net/http_backend.h"
#include "png_bytes.h"

namespace mb {
namespace {

using http_detail::FetchPage;

// Keeps what the backend asked for and lets a test play the page's part.
class FakePage final : public FetchPage {
 public:
  // A record stays in the map after Close, so a test can still check its `closed` flag once the
  // request is finished.
  struct Transfer {
    std::string url;
    unsigned timeoutMilliseconds = 0;
    Callbacks calls;
    Reply reply;
    std::string body;
    bool closed = false;
  };

  // Handles count up from 1 because 0 is the answer for a refusal. A refused call uses up no
  // handle and leaves no record.
  Handle Open(const std::string& url, unsigned timeoutMilliseconds, Callbacks calls) override {
    if (refuse) return 0;
    const Handle id = ++last;
    transfers[id] = {url, timeoutMilliseconds, std::move(calls), {}, {}, false};
    return id;
  }
  // The body's pointer and size are filled in on a copy at each call. The pointer leads into the
  // stored body, so it holds until that body is replaced.
  Reply Read(Handle h) const override {
    FetchPage::Reply r = transfers.at(h).reply;
    r.data = transfers.at(h).body.data();
    r.numBytes = transfers.at(h).body.size();
    return r;
  }
  void Close(Handle h) override { transfers.at(h).closed = true; }

  // The whole reply arrives, as the page reports a finished XMLHttpRequest.
  void Answer(Handle h, long status, std::string body) {
    // Body and status are stored before the callbacks run, so a Read from inside a callback, or
    // from a later Pump, finds the finished reply.
    Transfer& t = transfers.at(h);
    t.body = std::move(body);
    t.reply.complete = true;
    t.reply.status = status;
    // Received and declared size are the same here: the body "[1,2]" reports 5 of 5.
    t.calls.onProgress(t.body.size(), t.body.size());
    t.calls.onDone();
  }
  // Completes the transfer with the status left unset and no progress reported, which is how a
  // request that got no HTTP answer looks to the backend.
  void NoReply(Handle h, std::string statusText) {
    Transfer& t = transfers.at(h);
    t.reply.complete = true;
    t.reply.statusText = std::move(statusText);
    t.calls.onDone();
  }

  bool refuse = false;
  // Tests read this right after Start to reach the transfer just opened; a refused Open leaves it
  // at the previous handle.
  Handle last = 0;
  std::map<Handle, Transfer> transfers;
};

class HttpFetchBackendTest : public ::testing::Test {
 protected:
  // Hands the request straight to the backend and keeps its verdict in `started`. The request is
  // returned even when the backend declined it, so a test can look at its state.
  std::shared_ptr<HttpRequest> Start(const std::string& url, HttpRequest::Kind kind,
                                     HttpOptions options = {}) {
    auto req = std::make_shared<HttpRequest>(url, kind);
    started = backend->Start({req, options, kMaxImageSidePixels});
    return req;
  }
  // Declared before the backend built on it: members are destroyed in reverse order, so the page
  // is still there while the backend goes away.
  FakePage page;
  std::unique_ptr<http_detail::HttpBackend> backend = http_detail::MakeFetchBackend(page);
  bool started = false;
};

TEST_F(HttpFetchBackendTest, RepliesFinishAtTheNextPumpByKind) {
  struct Case {
    const char* what;
    long status;
    const char* body;
    HttpResult result;
    const char* error;
  };
  const Case cases[] = {
      {"ok", 200, "[1,2]", HttpResult::Success, ""},
      {"missing", 404, "no such feed", HttpResult::ProtocolError, "HTTP 404: http://a.test/x"},
      {"server error", 503, "", HttpResult::ProtocolError, "HTTP 503: http://a.test/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case opens a new transfer on the same backend, so the zero count at the end of a pass
    // also shows that nothing carries over into the next.
    auto req = Start("http://a.test/x", HttpRequest::Kind::Text);
    ASSERT_TRUE(started);
    EXPECT_EQ(page.transfers.at(page.last).url, "http://a.test/x");
    page.Answer(page.last, c.status, c.body);
    EXPECT_FALSE(req->isDone()) << "the page's callback only marks the transfer";
    backend->Pump();
    ASSERT_TRUE(req->isDone());
    EXPECT_EQ(req->result(), c.result);
    EXPECT_EQ(req->responseCode(), c.status);
    EXPECT_EQ(req->text(), c.body);  // an error status keeps its body
    EXPECT_EQ(req->error(), c.error);
    EXPECT_TRUE(page.transfers.at(page.last).closed);
    EXPECT_EQ(backend->ActiveCount(), 0);
  }
}

TEST_F(HttpFetchBackendTest, NoReplyIsAConnectionErrorNamingWhy) {
  auto req = Start("https://a.test/feed", HttpRequest::Kind::Text);
  // With an empty status text the error falls back to "no reply"; the second request below shows
  // the page's own words taking that place.
  page.NoReply(page.last, "");
  backend->Pump();
  EXPECT_EQ(req->result(), HttpResult::ConnectionError);
  EXPECT_EQ(req->error(), "no reply: https://a.test/feed");
  auto later = Start("https://a.test/feed", HttpRequest::Kind::Text);
  page.NoReply(page.last, "timed out");
  backend->Pump();
  EXPECT_EQ(later->error(), "timed out: https://a.test/feed");
}

// The page reports a declared size or received bytes over the limit: the transfer is cut then,
// not after the whole reply has been held in memory.
TEST_F(HttpFetchBackendTest, AReplyOverTheLimitIsCutWhileItArrives) {
  HttpOptions small;
  small.maxBytes = 10;
  small.totalTimeoutSeconds = 2.5f;
  auto req = Start("http://a.test/big", HttpRequest::Kind::Text, small);
  // This reference survives the Pump below, as a std::map does not move its elements and Close
  // keeps the record.
  FakePage::Transfer& t = page.transfers.at(page.last);
  EXPECT_EQ(t.timeoutMilliseconds, 2500u);
  // The 4 bytes received are within the limit of 10, so the declared 1048576 alone must trigger
  // the cut. onDone is not called, so the request has to finish from progress alone.
  t.calls.onProgress(4, 1u << 20);  // the server declared a megabyte
  backend->Pump();
  ASSERT_TRUE(req->isDone());
  EXPECT_EQ(req->result(), HttpResult::DataProcessingError);
  EXPECT_TRUE(req->text().empty());
  EXPECT_EQ(req->error(), "reply larger than 10 bytes: http://a.test/big");
  EXPECT_TRUE(t.closed);
}

TEST_F(HttpFetchBackendTest, AbortsEndTransfersWithAConnectionError) {
  auto one = Start("http://a.test/1", HttpRequest::Kind::Text);
  auto two = Start("http://a.test/2", HttpRequest::Kind::Text);
  // The abort is checked after one Pump, and the page sends no callback for it. The second
  // transfer must stay active through that same Pump.
  one->Abort();
  backend->Pump();
  EXPECT_EQ(one->result(), HttpResult::ConnectionError);
  EXPECT_EQ(one->error(), "aborted: http://a.test/1");
  EXPECT_FALSE(two->isDone());
  EXPECT_EQ(backend->ActiveCount(), 1);
  // No Pump follows: AbortAll itself has to finish the request and close its transfer.
  backend->AbortAll();
  EXPECT_EQ(two->error(), "aborted: http://a.test/2");
  EXPECT_EQ(backend->ActiveCount(), 0);
  // Handle 2 is the second request, since each test gets a fresh page that counts from 1.
  EXPECT_TRUE(page.transfers.at(2).closed);
}

TEST_F(HttpFetchBackendTest, ImagesAreDecodedAndNonImagesRefused) {
  auto picture = Start("http://a.test/icon.png", HttpRequest::Kind::Image);
  page.Answer(page.last, 200, test::PngBytes(3, 2));
  auto notPicture = Start("http://a.test/icon2.png", HttpRequest::Kind::Image);
  // Status 200 and a .png address, so the refusal can come from nothing but the bytes. Both
  // transfers are answered before the single Pump, which must finish the two together.
  page.Answer(page.last, 200, "<html>");
  backend->Pump();
  EXPECT_EQ(picture->result(), HttpResult::Success);
  EXPECT_NE(picture->texture(), nullptr);
  EXPECT_EQ(notPicture->result(), HttpResult::DataProcessingError);
  EXPECT_EQ(notPicture->texture(), nullptr);
}

TEST_F(HttpFetchBackendTest, ATransferThePageRefusesDoesNotStart) {
  // Open now returns 0, which the backend must pass on as a false Start without counting a
  // transfer.
  page.refuse = true;
  auto req = Start("http://a.test/x", HttpRequest::Kind::Text);
  EXPECT_FALSE(started);
  EXPECT_FALSE(req->isDone());  // the front finishes it with its own words
  EXPECT_EQ(backend->ActiveCount(), 0);
}

}  // namespace
}  // namespace mb
