// The preview fetcher over the real curl client and a scripted server on 127.0.0.1. Names resolve
// through a table of made-up public addresses, and the client routes every approved connection
// to the local server, so nothing here leaves the machine or asks a real resolver.

#include "preview/LinkPreviewFetcher.h"
#include "preview/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>

namespace velk {

void PrintTo(const FetchedPreview& preview, std::ostream* out) {
    const LinkPreview::Meta& meta = preview.meta;
    *out << "{" << meta.title << " | " << meta.description << " | " << meta.siteName << " | " << meta.imageURL << " | "
         << (preview.image ? preview.image->type + ", " + std::to_string(preview.image->data.size()) + " bytes" : "no image") << "}";
}

namespace {

using testing_support::ScriptedHttpServer;
using testing_support::ScriptedResponse;
using LinkPreview::Failure;
using namespace std::chrono_literals;

std::vector<std::string> resolveByTable(std::string_view host) {
    static const std::map<std::string, std::vector<std::string>, std::less<>> names{
        {"pages.example", {"93.184.216.34"}}, {"other.example", {"151.101.1.69", "151.101.65.69"}},
        {"images.example", {"2606:2800:220:1:248:1893:25c8:1946"}}, {"private.example", {"10.0.0.5"}},
        {"mixed.example", {"93.184.216.34", "192.168.1.1"}},
    };
    const auto found = names.find(host);
    return found == names.end() ? std::vector<std::string>{} : found->second;
}

struct Outcome {
    LinkPreviewFetcher::Result result;
    bool onCallingThread;
    // The title, or the failure's text.
    std::string text() const { return result ? result->meta.title : result.error().description(); }
};

Outcome fetchAndWait(LinkPreviewFetcher& fetcher, std::string_view link) {
    return testing_support::awaited<Outcome>([&, caller = std::this_thread::get_id()](auto done) {
        fetcher.fetch(link, [done, caller](LinkPreviewFetcher::Result result) { done({std::move(result), std::this_thread::get_id() == caller}); });
    });
}

std::string html(std::string_view head) { return "<!doctype html><html><head>" + std::string(head) + "</head><body><p>Body</p></body></html>"; }

ScriptedResponse image(std::string type, std::string bytes) { return ScriptedResponse::page(std::move(bytes), std::move(type)); }

const std::string pngBytes = "\x89PNG\r\n\x1a\n-not-really-a-png", blocked = "blocked by link-preview policy: ";

class LinkPreviewFetcherTest : public ::testing::Test {
protected:
    ScriptedHttpServer server;
    CurlHttpClient client{testing_support::routedTo(server)};
    LinkPreviewFetcher fetcher{client, resolveByTable, {.idle = 2s, .total = 3s}};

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
    ASSERT_TRUE(outcome.result.has_value()) << outcome.text();
    EXPECT_FALSE(outcome.onCallingThread);
    EXPECT_EQ(*outcome.result, (FetchedPreview{{"Open & Graph", "About things", "pages.example", "http://images.example/cover.png"},
                                               FetchedImage{pngBytes, "image/png"}}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const HttpHeader agent{"User-Agent", "velk-link-preview/1 (+https://jsoncanvas.org)"};
    EXPECT_EQ(requests[0].headers, (std::vector<HttpHeader>{{"Host", "pages.example"}, agent, {"Accept", "text/html,application/xhtml+xml"},
                                                            {"Accept-Language", "en;q=0.9,*;q=0.5"}}));
    EXPECT_EQ(requests[1].headers, (std::vector<HttpHeader>{{"Host", "images.example"}, agent, {"Accept", "image/*"}}));
}

TEST_F(LinkPreviewFetcherTest, ResolvesARelativeImageAndTheSiteNameAgainstTheFinalURL) {
    server.on("pages.example", "/start", ScriptedResponse::redirect("http://other.example/news/landing", 301));
    server.on("other.example", "/news/landing", ScriptedResponse::page(html(R"(<meta property="og:image" content="../a.png">)")));
    server.on("other.example", "/a.png", image("image/gif", "GIF89a"));
    const Outcome outcome = fetch("http://pages.example/start");
    ASSERT_TRUE(outcome.result.has_value()) << outcome.text();
    EXPECT_EQ(*outcome.result, (FetchedPreview{{"", "", "other.example", "http://other.example/a.png"}, FetchedImage{"GIF89a", "image/gif"}}));
    EXPECT_EQ(targets(), (std::vector<std::string>{"/start", "/news/landing", "/a.png"}));
}

TEST_F(LinkPreviewFetcherTest, RefusedLinksCompleteOffTheCallingThreadAndRequestNothing) {
    const std::pair<std::string, std::string> cases[] = {
        {"ftp://pages.example/", blocked + "only http(s) links get a preview"},
        {"http://[::1]/", blocked + "::1 is not a public address"},
        {"http://mixed.example/", blocked + "mixed.example resolves to 192.168.1.1, which is not a public address"},
        {"http://nowhere.example/", "could not read that page: nowhere.example does not resolve"},
    };
    for (const auto& [link, failure] : cases) {
        const Outcome outcome = fetch(link);
        EXPECT_EQ(outcome.text(), failure) << link;
        EXPECT_FALSE(outcome.onCallingThread) << link;
    }
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(LinkPreviewFetcherTest, FollowsFiveRedirectsAndRefusesTheSixth) {
    // Hops alternate between two hosts and use every redirect status.
    const int statuses[] = {301, 302, 303, 307, 308, 301};
    const auto host = [](int hop) { return hop % 2 ? "other.example" : "pages.example"; };
    for (int hop = 0; hop < 6; ++hop) {
        const std::string next = "http://" + std::string(host(hop + 1)) + "/hop" + std::to_string(hop + 1);
        server.on(host(hop), "/hop" + std::to_string(hop), ScriptedResponse::redirect(next, statuses[hop]));
    }
    server.on(host(5), "/hop5", ScriptedResponse::page(html("<title>Five hops</title>")));
    const Outcome five = fetch("http://pages.example/hop0");
    ASSERT_TRUE(five.result.has_value()) << five.text();
    EXPECT_EQ(five.result->meta.title + " at " + five.result->meta.siteName, "Five hops at other.example");

    server.on(host(5), "/hop5", ScriptedResponse::redirect("http://pages.example/hop6"));
    server.on(host(6), "/hop6", ScriptedResponse::page(html("<title>Six hops</title>")));
    EXPECT_EQ(fetch("http://pages.example/hop0").text(), blocked + "a redirect went somewhere that is not a public address");
    // The sixth redirect was answered but not followed.
    EXPECT_EQ(server.requests().size(), 12u);
    EXPECT_EQ(targets().back(), "/hop5");
}

TEST_F(LinkPreviewFetcherTest, ChecksEveryRedirectAgain) {
    for (const std::string& location : {"http://127.0.0.1:" + std::to_string(server.port()) + "/", std::string("http://private.example/"),
                                       std::string("http://nowhere.example/"), std::string("ftp://pages.example/"),
                                       std::string("http://user:secret@10.1.2.3/"), std::string("http://[fe80::1]/")}) {
        server.on("pages.example", "/away", ScriptedResponse::redirect(location));
        const std::size_t before = server.requests().size();
        EXPECT_EQ(fetch("http://pages.example/away").text(), blocked + "a redirect went somewhere that is not a public address") << location;
        EXPECT_EQ(server.requests().size(), before + 1) << location;
    }
}

TEST_F(LinkPreviewFetcherTest, RefusesErrorStatusesOtherTypesAndPagesOverTheLimit) {
    const std::string exact = html("<title>Exact</title>");
    const std::string padded = exact + std::string(LinkPreview::maxHTMLBytes - exact.size(), ' ');
    ScriptedResponse bigError = ScriptedResponse::page(std::string(LinkPreview::maxHTMLBytes + 1, 'x'), "application/json");
    bigError.status = 404;
    const std::pair<ScriptedResponse, std::string> cases[] = {
        {ScriptedResponse::withStatus(404, "gone"), "could not read that page: http 404"},
        {ScriptedResponse::withStatus(301), "could not read that page: http 301"},  // moved nowhere
        {bigError, "could not read that page: http 404"},
        {ScriptedResponse::page("{}", "application/json"), "not a web page: application/json"},
        {ScriptedResponse::page(std::string(LinkPreview::maxHTMLBytes + 1, 'x'), "Image/PNG"), "not a web page: image/png"},
        {ScriptedResponse::page(html("<title>caf\xE9</title>"), "text/html; charset=iso-8859-1"), "caf\xEF\xBF\xBD"},
        {ScriptedResponse::page(html("<title>XHTML</title>"), "application/xhtml+xml"), "XHTML"},
        {ScriptedResponse::withStatus(200, html("<title>Untyped</title>")), "Untyped"},
        {ScriptedResponse::page(padded), "Exact"},
        {ScriptedResponse::page(padded + " "), "that page is too big to preview"},
        {ScriptedResponse::endless("text/html"), "that page is too big to preview"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        server.on("pages.example", "/case" + std::to_string(i), cases[i].first);
        EXPECT_EQ(fetch("http://pages.example/case" + std::to_string(i)).text(), cases[i].second) << "row " << i;
    }
}

TEST_F(LinkPreviewFetcherTest, KeepsOnlyImagesTheMediaStoreTakesWithinTheLimit) {
    const std::string largest(LinkPreview::maxImageBytes, 'i');
    const std::tuple<std::string, ScriptedResponse, std::optional<FetchedImage>> cases[] = {
        {"/kept.svg", image("image/svg+xml", "<svg/>"), FetchedImage{"<svg/>", "image/svg+xml"}},
        {"/largest.webp", image("image/webp", largest), FetchedImage{largest, "image/webp"}},
        {"/over.webp", image("image/webp", largest + "i"), std::nullopt}, {"/endless.png", ScriptedResponse::endless("image/png"), std::nullopt},
        {"/plain.png", image("text/plain", "text"), std::nullopt}, {"/untyped.png", ScriptedResponse::withStatus(200, pngBytes), std::nullopt},
        {"/bmp.bmp", image("image/bmp", "BM"), std::nullopt}, {"/empty.png", image("image/png", ""), std::nullopt},
        {"/missing.png", ScriptedResponse::withStatus(404), std::nullopt},
        {"/moved.png", ScriptedResponse::redirect("http://127.0.0.1:" + std::to_string(server.port()) + "/a.png"), std::nullopt},
        {"http://private.example/a.png", {}, std::nullopt}, {"data:image/png;base64,iVBORw0KGgo=", {}, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& [url, response, expected] = cases[i];
        const std::string target = "/page" + std::to_string(i);
        server.on("pages.example", target, ScriptedResponse::page(html(R"(<meta property="og:image" content=")" + url + R"(">)")));
        if (url.starts_with("/")) server.on("pages.example", url, response);
        const Outcome outcome = fetch("http://pages.example" + target);
        ASSERT_TRUE(outcome.result.has_value()) << url << ": " << outcome.text();
        EXPECT_EQ(outcome.result->image, expected) << url;
    }
    for (const std::string& target : targets()) EXPECT_NE(target, "/a.png");
}

TEST_F(LinkPreviewFetcherTest, RunsManyFetchesAtOnceEachCompletingOnce) {
    constexpr int count = 24;
    std::mutex mutex;
    std::condition_variable finished;
    std::map<int, std::vector<std::string>> titles;
    for (int i = 0; i < count; ++i) {
        server.on("pages.example", "/p" + std::to_string(i), ScriptedResponse::page(html("<title>Page " + std::to_string(i) + "</title>")));
        fetcher.fetch("http://pages.example/p" + std::to_string(i), [&, i](LinkPreviewFetcher::Result result) {
            std::lock_guard lock(mutex);
            titles[i].push_back(Outcome{std::move(result), false}.text());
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

// A host can point somewhere else by the time the connection is made: a resolver with a short
// lived answer, or a host text that the policy and curl read differently. What decides is the
// address actually connected to.
TEST(LinkPreviewFetcherConnection, RefusesAHostThatTurnsPrivateAfterItsCheck) {
    ScriptedHttpServer server;
    server.on("pages.example", "/", ScriptedResponse::page(html("<title>Reached</title>")));
    // The check sees a public answer; the connection lands on loopback, which the shipped
    // policy refuses. The test route is not trusted here, so it gets no exemption.
    CurlHttpClient rebound(testing_support::routedTo(server, CurlHttpClient::LoopbackRoute::checked));
    LinkPreviewFetcher fetcher(rebound, resolveByTable);
    EXPECT_EQ(fetchAndWait(fetcher, "http://pages.example/").text(),
              blocked + "pages.example resolves to 127.0.0.1, which is not a public address");
    EXPECT_EQ(server.connections(), 0u);
}

TEST(LinkPreviewFetcherConnection, ConnectsOnlyToTheAnswerThatWasCheckedByTheResolverLastGiven) {
    ScriptedHttpServer server;
    server.on("pages.example", "/", ScriptedResponse::page(html("<title>Reached</title>")));
    CurlHttpClient client(testing_support::routedTo(server));
    // Public for the first question, loopback for every later one: only one is ever asked.
    auto questions = std::make_shared<std::atomic<int>>(0);
    LinkPreviewFetcher fetcher(client, [questions](std::string_view) {
        return std::vector<std::string>{++*questions == 1 ? "93.184.216.34" : "127.0.0.1"};
    });
    EXPECT_EQ(fetchAndWait(fetcher, "http://pages.example/").text(), "Reached");
    EXPECT_EQ(*questions, 1);
    fetcher.setResolve([](std::string_view) { return std::vector<std::string>{"93.184.216.34"}; });
    EXPECT_EQ(fetchAndWait(fetcher, "http://pages.example/").text(), "Reached");
    // Hosts that are names to the policy but numbers to curl: a resolver that answers for them
    // does not decide where curl connects, the peer check does.
    for (const std::string host : {"127.1", "0x7f.0.0.1", "2130706433"}) {
        EXPECT_EQ(fetchAndWait(fetcher, "http://" + host + "/").text(), blocked + host + " resolves to 127.0.0.1, which is not a public address");
    }
    EXPECT_EQ(server.connections(), 2u);
}

// Pasting a link must not freeze the editor while its host resolves: fetch() returns first.
TEST(LinkPreviewFetcherConnection, LooksTheHostUpAfterFetchReturns) {
    ScriptedHttpServer server;
    CurlHttpClient client(testing_support::routedTo(server));
    std::promise<void> returned;
    LinkPreviewFetcher fetcher(client, [gate = returned.get_future().share()](std::string_view) {
        return std::vector<std::string>(gate.wait_for(2s) == std::future_status::ready ? 1 : 0, "10.0.0.5");
    });
    const Outcome outcome = testing_support::awaited<Outcome>([&](auto done) {
        fetcher.fetch("http://slow.example/", [done](LinkPreviewFetcher::Result result) { done({std::move(result), false}); });
        returned.set_value();
    });
    EXPECT_EQ(outcome.text(), blocked + "slow.example resolves to 10.0.0.5, which is not a public address");
}

// Quitting must not wait out a resolver that does not answer: the fetcher's end drops the lookup,
// which then completes nothing and requests nothing.
TEST(LinkPreviewFetcherConnection, ALookupStillResolvingNeitherHoldsUpTheFetchersEndNorCompletesAfterIt) {
    ScriptedHttpServer server;
    CurlHttpClient client(testing_support::routedTo(server));
    std::promise<void> ended, resolved;
    std::atomic<int> completions = 0;
    auto fetcher = std::make_unique<LinkPreviewFetcher>(client, [gate = ended.get_future().share(), &resolved](std::string_view) {
        gate.wait_for(5s);
        resolved.set_value();
        return std::vector<std::string>{"93.184.216.34"};
    });
    fetcher->fetch("http://pages.example/", [&](LinkPreviewFetcher::Result) { ++completions; });
    auto ending = std::async(std::launch::async, [&] { fetcher.reset(); });
    EXPECT_EQ(ending.wait_for(2s), std::future_status::ready) << "the fetcher's end waited for the lookup";
    ended.set_value();
    resolved.get_future().wait();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(server.requests().empty());
}

// A chain of `hops` slow redirects under `path`, ending in `last` (slow too).
void scriptChain(ScriptedHttpServer& server, const std::string& path, int hops, std::chrono::milliseconds delay, ScriptedResponse last) {
    for (int hop = 0; hop < hops; ++hop) {
        auto redirect = ScriptedResponse::redirect("http://pages.example" + path + std::to_string(hop + 1));
        redirect.delay = delay;
        server.on("pages.example", path + std::to_string(hop), redirect);
    }
    last.delay = delay;
    server.on("pages.example", path + std::to_string(hops), std::move(last));
}

// A preview ends in bounded time: the page with all its redirects has one time budget, its image
// another, however slowly each hop answers.
TEST(PreviewBudget, ThePageWithItsRedirectsAndTheImageEachHaveOneBudget) {
    const struct {
        std::string_view name;
        int pageHops;
        std::chrono::milliseconds pageDelay;
        int imageHops;
        std::chrono::milliseconds imageDelay;
        std::string outcome;  // the failure's text, or whether the preview has its image
    } cases[] = {
        {"redirects share the page's budget", 5, 150ms, 0, 0ms, "could not read that page: Timeout was reached"},
        {"the image has a budget of its own", 1, 180ms, 1, 180ms, "with image"},
        {"image redirects share the image's budget", 0, 0ms, 5, 150ms, "without image"},
    };
    for (const auto& c : cases) {
        ScriptedHttpServer server;
        scriptChain(server, "/p", c.pageHops, c.pageDelay, ScriptedResponse::page("<head><meta property=\"og:image\" content=\"/i0\"></head>"));
        scriptChain(server, "/i", c.imageHops, c.imageDelay, ScriptedResponse::page("\x89PNG", "image/png"));
        CurlHttpClient client(testing_support::routedTo(server));
        LinkPreviewFetcher fetcher(client, resolveByTable, {.idle = 2s, .total = 600ms});
        const auto result = fetchAndWait(fetcher, "http://pages.example/p0").result;
        EXPECT_EQ(result ? (result->image ? "with image" : "without image") : result.error().description(), c.outcome) << c.name;
    }
}

}  // namespace
}  // namespace velk
