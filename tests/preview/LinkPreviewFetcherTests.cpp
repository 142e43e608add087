// The preview fetcher over the real curl client and a scripted server on 127.0.0.1. Names resolve
// through a table of made-up public addresses, and the client routes every approved connection
// to the local server, so nothing here leaves the machine or asks a real resolver.

#include "platform/CurlHttpClient.h"
#include "preview/LinkPreviewFetcher.h"
#include "preview/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace velk {
namespace {

using testing_support::ScriptedHttpServer;
using testing_support::ScriptedResponse;
using LinkPreview::Failure;
using namespace std::chrono_literals;

const std::map<std::string, std::vector<std::string>> names{
    {"pages.example", {"93.184.216.34"}},
    {"other.example", {"151.101.1.69", "151.101.65.69"}},
    {"images.example", {"2606:2800:220:1:248:1893:25c8:1946"}},
    {"private.example", {"10.0.0.5"}},
    {"mixed.example", {"93.184.216.34", "192.168.1.1"}},
};

// The table above, counting the questions it was asked.
struct TableResolver {
    std::shared_ptr<std::atomic<int>> questions = std::make_shared<std::atomic<int>>(0);
    LinkPreview::Resolver resolver() const {
        return [questions = questions](std::string_view host) {
            ++*questions;
            const auto found = names.find(std::string(host));
            return found == names.end() ? std::vector<std::string>{} : found->second;
        };
    }
};

CurlHttpClient::Options routedTo(const ScriptedHttpServer& server, CurlHttpClient::LoopbackRoute loopback) {
    CurlHttpClient::Options options;
    options.testRoutePort = server.port();
    options.loopbackRoute = loopback;
    return options;
}

}  // namespace

// Readable failure output for whole previews.
void PrintTo(const FetchedPreview& preview, std::ostream* out) {
    const LinkPreview::Meta& meta = preview.meta;
    *out << "{title: \"" << meta.title << "\", description: \"" << meta.description << "\", siteName: \""
         << meta.siteName << "\", imageURL: \"" << meta.imageURL << "\", image: ";
    if (preview.image) {
        *out << preview.image->type << ", " << preview.image->data.size() << " bytes}";
    } else {
        *out << "none}";
    }
}

namespace {

struct Outcome {
    LinkPreviewFetcher::Result result;
    bool onCallingThread;
};

Outcome fetchAndWait(LinkPreviewFetcher& fetcher, std::string_view link) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    const auto caller = std::this_thread::get_id();
    fetcher.fetch(link, [promise, caller](LinkPreviewFetcher::Result result) {
        promise->set_value({std::move(result), std::this_thread::get_id() == caller});
    });
    if (future.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "no completion within 10 s";
        std::abort();
    }
    return future.get();
}

std::string html(std::string_view head) {
    return "<!doctype html><html><head>" + std::string(head) + "</head><body><p>Body</p></body></html>";
}

ScriptedResponse image(std::string type, std::string bytes) {
    ScriptedResponse response = ScriptedResponse::withStatus(200, std::move(bytes));
    response.headers = {{"Content-Type", std::move(type)}};
    return response;
}

const std::string pngBytes = "\x89PNG\r\n\x1a\n-not-really-a-png";

class LinkPreviewFetcherTest : public ::testing::Test {
protected:
    ScriptedHttpServer server;
    CurlHttpClient client{routedTo(server, CurlHttpClient::LoopbackRoute::trustedForTests)};
    TableResolver table;
    LinkPreviewFetcher fetcher{client, table.resolver(), {.idle = 2s, .total = 3s}};

    Outcome fetch(std::string_view link) { return fetchAndWait(fetcher, link); }

    std::vector<std::string> targets() const {
        std::vector<std::string> seen;
        for (const auto& request : server.requests()) seen.push_back(request.target);
        return seen;
    }
};

TEST_F(LinkPreviewFetcherTest, PreviewsAPageAndItsImageWithTheFixedHeaders) {
    server.on("pages.example", "/article?id=7",
              ScriptedResponse::page(html(R"(<title>Plain</title><meta property="og:title" content="Open &amp; Graph">)"
                                          R"(<meta name="description" content="About things">)"
                                          R"(<meta property="og:image" content=" http://images.example/cover.png ">)")));
    server.on("images.example", "/cover.png", image("image/PNG; q=1", pngBytes));

    const Outcome outcome = fetch("  http://pages.example/article?id=7\n");
    ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().description();
    EXPECT_FALSE(outcome.onCallingThread);
    const FetchedPreview expected{{"Open & Graph", "About things", "pages.example", "http://images.example/cover.png"},
                                  FetchedImage{pngBytes, "image/png"}};
    EXPECT_EQ(*outcome.result, expected);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::vector<HttpHeader> pageHeaders{{"Host", "pages.example"},
                                              {"User-Agent", "velk-link-preview/1 (+https://jsoncanvas.org)"},
                                              {"Accept", "text/html,application/xhtml+xml"},
                                              {"Accept-Language", "en;q=0.9,*;q=0.5"}};
    EXPECT_EQ(requests[0].headers, pageHeaders);
    const std::vector<HttpHeader> imageHeaders{{"Host", "images.example"},
                                               {"User-Agent", "velk-link-preview/1 (+https://jsoncanvas.org)"},
                                               {"Accept", "image/*"}};
    EXPECT_EQ(requests[1].headers, imageHeaders);
}

TEST_F(LinkPreviewFetcherTest, ResolvesARelativeImageAndTheSiteNameAgainstTheFinalURL) {
    server.on("pages.example", "/start", ScriptedResponse::redirect("http://other.example/news/landing", 301));
    server.on("other.example", "/news/landing", ScriptedResponse::page(html(R"(<meta property="og:image" content="../a.png">)")));
    server.on("other.example", "/a.png", image("image/gif", "GIF89a"));

    const Outcome outcome = fetch("http://pages.example/start");
    ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().description();
    EXPECT_EQ(*outcome.result, (FetchedPreview{{"", "", "other.example", "http://other.example/a.png"}, FetchedImage{"GIF89a", "image/gif"}}));
    EXPECT_EQ(targets(), (std::vector<std::string>{"/start", "/news/landing", "/a.png"}));
}

TEST_F(LinkPreviewFetcherTest, RefusedLinksCompleteBeforeFetchReturnsAndRequestNothing) {
    struct Case {
        const char* link;
        Failure failure;
        const char* description;
    };
    const std::vector<Case> cases{
        {"ftp://pages.example/", Failure::blocked("only http(s) links get a preview"),
         "blocked by link-preview policy: only http(s) links get a preview"},
        {"pages.example", Failure::blocked("only http(s) links get a preview"),
         "blocked by link-preview policy: only http(s) links get a preview"},
        {"http:///path", Failure::blocked("the link has no host"), "blocked by link-preview policy: the link has no host"},
        {"http://127.0.0.1/", Failure::blocked("127.0.0.1 is not a public address"),
         "blocked by link-preview policy: 127.0.0.1 is not a public address"},
        {"http://[::1]/", Failure::blocked("::1 is not a public address"), "blocked by link-preview policy: ::1 is not a public address"},
        {"http://private.example/", Failure::blocked("private.example resolves to 10.0.0.5, which is not a public address"),
         "blocked by link-preview policy: private.example resolves to 10.0.0.5, which is not a public address"},
        {"http://mixed.example/", Failure::blocked("mixed.example resolves to 192.168.1.1, which is not a public address"),
         "blocked by link-preview policy: mixed.example resolves to 192.168.1.1, which is not a public address"},
        {"http://nowhere.example/", Failure::unreachable("nowhere.example does not resolve"),
         "could not read that page: nowhere.example does not resolve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const Outcome outcome = fetch(c.link);
        ASSERT_FALSE(outcome.result.has_value());
        EXPECT_TRUE(outcome.onCallingThread);
        EXPECT_EQ(outcome.result.error(), c.failure);
        EXPECT_EQ(outcome.result.error().description(), c.description);
    }
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(LinkPreviewFetcherTest, FollowsFiveRedirectsAndRefusesTheSixth) {
    // Hops alternate between two hosts and use every redirect status.
    const std::vector<int> statuses{301, 302, 303, 307, 308, 301};
    const auto host = [](int hop) { return hop % 2 ? "other.example" : "pages.example"; };
    for (int hop = 0; hop < 6; ++hop) {
        const std::string next = "http://" + std::string(host(hop + 1)) + "/hop" + std::to_string(hop + 1);
        server.on(host(hop), "/hop" + std::to_string(hop), ScriptedResponse::redirect(next, statuses[hop]));
    }
    server.on(host(5), "/hop5", ScriptedResponse::page(html("<title>Five hops</title>")));

    const Outcome five = fetch("http://pages.example/hop0");
    ASSERT_TRUE(five.result.has_value()) << five.result.error().description();
    EXPECT_EQ(five.result->meta.title, "Five hops");
    EXPECT_EQ(five.result->meta.siteName, "other.example");

    server.on(host(5), "/hop5", ScriptedResponse::redirect("http://pages.example/hop6"));
    server.on(host(6), "/hop6", ScriptedResponse::page(html("<title>Six hops</title>")));
    const Outcome six = fetch("http://pages.example/hop0");
    ASSERT_FALSE(six.result.has_value());
    EXPECT_EQ(six.result.error().description(), "blocked by link-preview policy: a redirect went somewhere that is not a public address");
    // The sixth redirect was answered but not followed.
    EXPECT_EQ(server.requests().size(), 12u);
    EXPECT_EQ(targets().back(), "/hop5");
}

TEST_F(LinkPreviewFetcherTest, ChecksEveryRedirectAgain) {
    const std::string port = std::to_string(server.port());
    for (const std::string& location : {"http://127.0.0.1:" + port + "/", std::string("http://private.example/"),
                                       std::string("http://nowhere.example/"), std::string("ftp://pages.example/"),
                                       std::string("http://user:secret@10.1.2.3/"), std::string("http://[fe80::1]/")}) {
        SCOPED_TRACE(location);
        server.on("pages.example", "/away", ScriptedResponse::redirect(location));
        const std::size_t before = server.requests().size();
        const Outcome outcome = fetch("http://pages.example/away");
        ASSERT_FALSE(outcome.result.has_value());
        EXPECT_EQ(outcome.result.error(), Failure::blocked("a redirect went somewhere that is not a public address"));
        EXPECT_EQ(server.requests().size(), before + 1);
    }
}

TEST_F(LinkPreviewFetcherTest, RefusesErrorStatusesOtherTypesAndPagesOverTheLimit) {
    const std::string exact = html("<title>Exact</title>");
    const std::string padded = exact + std::string(LinkPreview::maxHTMLBytes - exact.size(), ' ');
    ScriptedResponse untyped = ScriptedResponse::withStatus(200, html("<title>Untyped</title>"));
    ScriptedResponse movedNowhere = ScriptedResponse::withStatus(301);
    ScriptedResponse bigError = ScriptedResponse::withStatus(404, std::string(LinkPreview::maxHTMLBytes + 1, 'x'));
    bigError.headers = {{"Content-Type", "application/json"}};
    struct Case {
        ScriptedResponse response;
        std::string outcome;  // the title, or the failure's description
    };
    const std::vector<Case> cases{
        {ScriptedResponse::withStatus(404, "gone"), "could not read that page: http 404"},
        {ScriptedResponse::withStatus(500), "could not read that page: http 500"},
        {movedNowhere, "could not read that page: http 301"},
        {bigError, "could not read that page: http 404"},
        {ScriptedResponse::page("{}", "application/json"), "not a web page: application/json"},
        {ScriptedResponse::page(std::string(LinkPreview::maxHTMLBytes + 1, 'x'), "Image/PNG"), "not a web page: image/png"},
        {ScriptedResponse::page(html("<title>caf\xE9</title>"), "text/html; charset=iso-8859-1"), "caf\xEF\xBF\xBD"},
        {ScriptedResponse::page(html("<title>XHTML</title>"), "application/xhtml+xml"), "XHTML"},
        {untyped, "Untyped"},
        {ScriptedResponse::page(padded), "Exact"},
        {ScriptedResponse::page(padded + " "), "that page is too big to preview"},
        {ScriptedResponse::endless("text/html"), "that page is too big to preview"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].outcome);
        const std::string target = "/case" + std::to_string(i);
        server.on("pages.example", target, cases[i].response);
        const Outcome outcome = fetch("http://pages.example" + target);
        EXPECT_EQ(outcome.result ? outcome.result->meta.title : outcome.result.error().description(), cases[i].outcome);
    }
}

TEST_F(LinkPreviewFetcherTest, KeepsOnlyImagesTheMediaStoreTakesWithinTheLimit) {
    const std::string port = std::to_string(server.port());
    const std::string largest(LinkPreview::maxImageBytes, 'i');
    struct Case {
        std::string imageURL;
        ScriptedResponse response;
        std::optional<FetchedImage> image;
    };
    const std::vector<Case> cases{
        {"/kept.svg", image("image/svg+xml", "<svg/>"), FetchedImage{"<svg/>", "image/svg+xml"}},
        {"/largest.webp", image("image/webp", largest), FetchedImage{largest, "image/webp"}},
        {"/over.webp", image("image/webp", largest + "i"), std::nullopt},
        {"/endless.png", ScriptedResponse::endless("image/png"), std::nullopt},
        {"/plain.png", image("text/plain", "text"), std::nullopt},
        {"/untyped.png", ScriptedResponse::withStatus(200, pngBytes), std::nullopt},
        {"/bmp.bmp", image("image/bmp", "BM"), std::nullopt},
        {"/empty.png", image("image/png", ""), std::nullopt},
        {"/missing.png", ScriptedResponse::withStatus(404), std::nullopt},
        {"/moved.png", ScriptedResponse::redirect("http://127.0.0.1:" + port + "/a.png"), std::nullopt},
        {"http://private.example/a.png", image("image/png", pngBytes), std::nullopt},
        {"ftp://pages.example/a.png", image("image/png", pngBytes), std::nullopt},
        {"data:image/png;base64,iVBORw0KGgo=", image("image/png", pngBytes), std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.imageURL);
        const std::string target = "/page" + std::to_string(i);
        server.on("pages.example", target, ScriptedResponse::page(html(R"(<meta property="og:image" content=")" + c.imageURL + R"(">)")));
        if (c.imageURL.starts_with("/")) server.on("pages.example", c.imageURL, c.response);
        const Outcome outcome = fetch("http://pages.example" + target);
        ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().description();
        EXPECT_EQ(outcome.result->image, c.image);
    }
    for (const std::string& target : targets()) EXPECT_NE(target, "/a.png");
}

TEST_F(LinkPreviewFetcherTest, EndsAPageThatOutlastsItsTimeOut) {
    LinkPreviewFetcher quick(client, table.resolver(), {.idle = 1s, .total = 200ms});
    server.on("pages.example", "/slow", ScriptedResponse::stalled());
    const Outcome outcome = fetchAndWait(quick, "http://pages.example/slow");
    ASSERT_FALSE(outcome.result.has_value());
    EXPECT_EQ(outcome.result.error().description(), "could not read that page: Timeout was reached");
}

TEST_F(LinkPreviewFetcherTest, RunsManyFetchesAtOnceEachCompletingOnce) {
    constexpr int count = 24;
    for (int i = 0; i < count; ++i) {
        server.on("pages.example", "/p" + std::to_string(i), ScriptedResponse::page(html("<title>Page " + std::to_string(i) + "</title>")));
    }
    std::mutex mutex;
    std::condition_variable finished;
    std::map<int, std::vector<std::string>> titles;
    for (int i = 0; i < count; ++i) {
        fetcher.fetch("http://pages.example/p" + std::to_string(i), [&, i](LinkPreviewFetcher::Result result) {
            std::lock_guard lock(mutex);
            titles[i].push_back(result ? result->meta.title : result.error().description());
            finished.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(finished.wait_for(lock, 10s, [&] { return titles.size() == count; }));
    lock.unlock();
    std::this_thread::sleep_for(50ms);  // room for a second completion, which must not come
    lock.lock();
    for (int i = 0; i < count; ++i) EXPECT_EQ(titles[i], std::vector<std::string>{"Page " + std::to_string(i)});
}

TEST_F(LinkPreviewFetcherTest, UsesTheResolverItWasLastGiven) {
    server.on("fresh.example", "/", ScriptedResponse::page(html("<title>Fresh</title>")));
    EXPECT_EQ(fetch("http://fresh.example/").result.error(), Failure::unreachable("fresh.example does not resolve"));
    fetcher.setResolve([](std::string_view) { return std::vector<std::string>{"93.184.216.34"}; });
    const Outcome outcome = fetch("http://fresh.example/");
    ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().description();
    EXPECT_EQ(outcome.result->meta.title, "Fresh");
}

// A host can point somewhere else by the time the connection is made: a resolver with a short
// lived answer, or a host text that the policy and curl read differently. What decides is the
// address actually connected to.
TEST(LinkPreviewFetcherConnection, RefusesAHostThatTurnsPrivateAfterItsCheck) {
    ScriptedHttpServer server;
    server.on("pages.example", "/", ScriptedResponse::page(html("<title>Reached</title>")));

    // The check sees a public answer; the connection lands on loopback, which the shipped
    // policy refuses. The test route is not trusted here, so it gets no exemption.
    CurlHttpClient rebound(routedTo(server, CurlHttpClient::LoopbackRoute::checked));
    LinkPreviewFetcher fetcher(rebound, TableResolver().resolver());
    const Outcome outcome = fetchAndWait(fetcher, "http://pages.example/");
    ASSERT_FALSE(outcome.result.has_value());
    EXPECT_EQ(outcome.result.error(), Failure::blocked("pages.example resolves to 127.0.0.1, which is not a public address"));
    EXPECT_EQ(outcome.result.error().description(),
              "blocked by link-preview policy: pages.example resolves to 127.0.0.1, which is not a public address");
    EXPECT_EQ(server.connections(), 0u);
}

TEST(LinkPreviewFetcherConnection, ConnectsOnlyToTheAnswerThatWasChecked) {
    ScriptedHttpServer server;
    server.on("pages.example", "/", ScriptedResponse::page(html("<title>Reached</title>")));
    CurlHttpClient client(routedTo(server, CurlHttpClient::LoopbackRoute::trustedForTests));

    // Public for the first question, loopback for every later one: only one is ever asked.
    auto questions = std::make_shared<std::atomic<int>>(0);
    LinkPreviewFetcher fetcher(client, [questions](std::string_view) {
        return std::vector<std::string>{++*questions == 1 ? "93.184.216.34" : "127.0.0.1"};
    });
    const Outcome outcome = fetchAndWait(fetcher, "http://pages.example/");
    ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().description();
    EXPECT_EQ(outcome.result->meta.title, "Reached");
    EXPECT_EQ(*questions, 1);

    // Hosts that are names to the policy but numbers to curl: a resolver that answers for them
    // does not decide where curl connects, the peer check does.
    fetcher.setResolve([](std::string_view) { return std::vector<std::string>{"93.184.216.34"}; });
    for (const char* host : {"127.1", "0x7f.0.0.1", "2130706433"}) {
        SCOPED_TRACE(host);
        const Outcome refused = fetchAndWait(fetcher, "http://" + std::string(host) + "/");
        ASSERT_FALSE(refused.result.has_value());
        EXPECT_EQ(refused.result.error().description(),
                  "blocked by link-preview policy: " + std::string(host) + " resolves to 127.0.0.1, which is not a public address");
    }
    EXPECT_EQ(server.connections(), 1u);
}

}  // namespace
}  // namespace velk
