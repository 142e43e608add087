#include "preview/AddressPolicy.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velk::LinkPreview {
namespace {

// A resolver that answers from a table and remembers every host it was asked about.
class TableResolver {
public:
    explicit TableResolver(std::map<std::string, std::vector<std::string>, std::less<>> answers)
        : m_answers(std::move(answers)) {}

    Resolver resolver() {
        return [this](std::string_view host) {
            m_asked.emplace_back(host);
            const auto found = m_answers.find(host);
            return found == m_answers.end() ? std::vector<std::string>() : found->second;
        };
    }
    const std::vector<std::string>& asked() const { return m_asked; }

private:
    std::map<std::string, std::vector<std::string>, std::less<>> m_answers;
    std::vector<std::string> m_asked;
};

std::string verdict(const std::optional<Failure>& failure) { return failure ? failure->description() : "allowed"; }

TEST(LinkPreviewFailure, DescriptionsAreThePageTexts) {
    struct Case {
        Failure failure;
        std::string description;
    };
    const Case cases[] = {
        {Failure::blocked("the link has no host"), "blocked by link-preview policy: the link has no host"},
        {Failure::unreachable("http 404"), "could not read that page: http 404"},
        {Failure::notHTML("application/json"), "not a web page: application/json"},
        {Failure::tooBig(), "that page is too big to preview"},
        {Failure::blocked(""), "blocked by link-preview policy: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.failure.description(), c.description);
    }
    EXPECT_EQ(Failure::blocked("x"), Failure::blocked("x"));
    EXPECT_NE(Failure::blocked("x"), Failure::unreachable("x"));
    EXPECT_NE(Failure::notHTML("text/plain"), Failure::notHTML("image/png"));
}

TEST(LinkPreviewTarget, AcceptsWebLinksAndDropsUserInformation) {
    struct Case {
        std::string link;
        std::string url;
    };
    const Case cases[] = {
        {"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
        {"  https://example.com/a?b=c#d \n", "https://example.com/a?b=c#d"},
        {"\xE2\x80\x83\r\nhttp://example.com\xE2\x80\xA8", "http://example.com"},  // em space, line separator
        {"HTTP://Example.COM/", "HTTP://Example.COM/"},  // kept as written
        {"hTTpS://example.com", "hTTpS://example.com"},
        {"http://user:pw@example.com:8080/p", "http://example.com:8080/p"},
        {"http://user@example.com/", "http://example.com/"},
        {"http://@example.com/", "http://example.com/"},
        {"http://us%40er:p%3Aw@example.com/", "http://example.com/"},
        {"http://[::1]/x", "http://[::1]/x"},  // the address is check()'s business
        {"http://u:p@[::FFFF:127.0.0.1]:81/", "http://[::FFFF:127.0.0.1]:81/"},
        {"http://[v1.fe80::a+en1]/", "http://[v1.fe80::a+en1]/"},
        {"http://0177.0.0.1/", "http://0177.0.0.1/"},
        {"http://example.com:99999/", "http://example.com:99999/"},
        {"http://example.com/%7Euser/a%20b?q=%20&r#f%23", "http://example.com/%7Euser/a%20b?q=%20&r#f%23"},
        {"http://example.com/./a/../b", "http://example.com/./a/../b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.link));
        const auto url = target(c.link);
        ASSERT_TRUE(url) << url.error().description();
        EXPECT_EQ(*url, c.url);
    }
}

TEST(LinkPreviewTarget, RefusesOtherSchemesMissingHostsAndNonURLs) {
    const std::string onlyWeb = "blocked by link-preview policy: only http(s) links get a preview";
    const std::string noHost = "blocked by link-preview policy: the link has no host";
    struct Case {
        std::string link;
        std::string description;
    };
    const Case cases[] = {
        {"ftp://example.com/file", onlyWeb},
        {"mailto:someone@example.com", onlyWeb},
        {"file:///etc/passwd", onlyWeb},
        {"javascript:alert(1)", onlyWeb},
        {"gopher://127.0.0.1:6379/_INFO", onlyWeb},
        {"httpx://example.com", onlyWeb},
        {"example.com", onlyWeb},
        {"example.com/path", onlyWeb},
        {"//example.com/x", onlyWeb},
        {"", onlyWeb},
        {" \n", onlyWeb},
        {"http://exa mple.com/", onlyWeb},
        {"http://example.com/a b", onlyWeb},
        {"http://ex\xC3\xA4mple.com/", onlyWeb},      // not encoded: not a URI
        {"http://[fe80::1%25en0]/", onlyWeb},          // zones are not URI syntax
        {"http://[::1/", onlyWeb},
        {"http://example.com/%zz", onlyWeb},
        {"http://u@v@example.com/", onlyWeb},
        {std::string("http://example.com\0.evil/", 25), onlyWeb},
        {"http://", noHost},
        {"http:///path", noHost},
        {"http:example.com", noHost},
        {"https://:443/", noHost},
        {"http://user:pw@/", noHost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.link));
        const auto url = target(c.link);
        ASSERT_FALSE(url) << *url;
        EXPECT_EQ(url.error().description(), c.description);
    }
}

TEST(LinkPreviewCheck, NumericHostsAreJudgedWithoutTheResolver) {
    struct Case {
        std::string host;
        std::string verdict;
    };
    const Case cases[] = {
        {"8.8.8.8", "allowed"},
        {"[2606:4700:4700::1111]", "allowed"},
        {"2606:4700:4700::1111", "allowed"},
        {"[::ffff:8.8.8.8]", "allowed"},
        {"127.0.0.1", "blocked by link-preview policy: 127.0.0.1 is not a public address"},
        {"[::1]", "blocked by link-preview policy: ::1 is not a public address"},
        {"0.0.0.0", "blocked by link-preview policy: 0.0.0.0 is not a public address"},
        {"169.254.169.254", "blocked by link-preview policy: 169.254.169.254 is not a public address"},
        {"[::ffff:127.0.0.1]", "blocked by link-preview policy: ::ffff:127.0.0.1 is not a public address"},
        {"[::FFFF:7f00:1]", "blocked by link-preview policy: ::FFFF:7f00:1 is not a public address"},
        {"[64:ff9b::8.8.8.8]", "blocked by link-preview policy: 64:ff9b::8.8.8.8 is not a public address"},
        {"[2002:0a00:0001::]", "blocked by link-preview policy: 2002:0a00:0001:: is not a public address"},
        {"[fd00::1]", "blocked by link-preview policy: fd00::1 is not a public address"},
        // Zero-led parts: the C library and curl read them as octal, so that reading must be
        // public too. An "8" or "9" makes it no octal number, and those programs then resolve
        // the text as a name, which the fetcher pins to the addresses approved here.
        {"0177.0.0.1", "blocked by link-preview policy: 0177.0.0.1 is not a public address"},
        {"010.8.8.8", "blocked by link-preview policy: 010.8.8.8 is not a public address"},
        {"08.8.8.8", "allowed"},
        {"011.011.011.011", "allowed"},  // 9.9.9.9 in octal, 11.11.11.11 in decimal
        {"010.010.010.010", "blocked by link-preview policy: 010.010.010.010 is not a public address"},
        {"[::ffff:0127.0.0.1]", "blocked by link-preview policy: ::ffff:0127.0.0.1 is not a public address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        TableResolver table({});
        EXPECT_EQ(verdict(check(c.host, table.resolver())), c.verdict);
        EXPECT_TRUE(table.asked().empty());
    }
}

TEST(LinkPreviewCheck, NamesNeedEveryAddressPublic) {
    TableResolver table({
        {"public.example", {"1.2.3.4"}},
        {"both.example", {"2606:4700::1111", "::ffff:8.8.8.8", "1.2.3.4"}},
        {"mixed.example", {"1.2.3.4", "10.0.0.5"}},
        {"first.example", {"1.2.3.4", "10.0.0.5", "127.0.0.1"}},
        {"v6private.example", {"2606:4700::1111", "fd00::1"}},
        {"garbage.example", {"1.2.3.4", "not an address"}},
        {"spaced.example", {" 1.2.3.4\t", "\xC2\xA0::ffff:8.8.8.8"}},
        {"linebreak.example", {"1.2.3.4\n"}},
        {"zone.example", {"fe80::1%en0"}},
        {"octal.example", {"0177.0.0.1"}},
        {"duplicates.example", {"1.2.3.4", "1.2.3.4"}},
        {"127.1", {"127.0.0.1"}},
        {"0x7f.0.0.1", {"127.0.0.1"}},
        {"2130706433", {"127.0.0.1"}},
        {"0300.0250.0.01", {"192.168.0.1"}},  // 300 is no decimal part, so this is a name to us
        {"LOCALHOST", {"::1", "127.0.0.1"}},
    });
    struct Case {
        std::string host;
        std::string verdict;
    };
    const Case cases[] = {
        {"public.example", "allowed"},
        {"both.example", "allowed"},
        {"spaced.example", "allowed"},
        {"duplicates.example", "allowed"},
        {"mixed.example",
         "blocked by link-preview policy: mixed.example resolves to 10.0.0.5, which is not a public address"},
        {"first.example",
         "blocked by link-preview policy: first.example resolves to 10.0.0.5, which is not a public address"},
        {"v6private.example",
         "blocked by link-preview policy: v6private.example resolves to fd00::1, which is not a public address"},
        {"garbage.example",
         "blocked by link-preview policy: garbage.example resolves to not an address, which is not a public address"},
        {"linebreak.example",
         "blocked by link-preview policy: linebreak.example resolves to 1.2.3.4\n, which is not a public address"},
        {"zone.example",
         "blocked by link-preview policy: zone.example resolves to fe80::1%en0, which is not a public address"},
        {"octal.example",
         "blocked by link-preview policy: octal.example resolves to 0177.0.0.1, which is not a public address"},
        {"127.1", "blocked by link-preview policy: 127.1 resolves to 127.0.0.1, which is not a public address"},
        {"0x7f.0.0.1",
         "blocked by link-preview policy: 0x7f.0.0.1 resolves to 127.0.0.1, which is not a public address"},
        {"2130706433",
         "blocked by link-preview policy: 2130706433 resolves to 127.0.0.1, which is not a public address"},
        {"0300.0250.0.01",
         "blocked by link-preview policy: 0300.0250.0.01 resolves to 192.168.0.1, which is not a public address"},
        {"LOCALHOST", "blocked by link-preview policy: LOCALHOST resolves to ::1, which is not a public address"},
        {"nothing.example", "could not read that page: nothing.example does not resolve"},
        {"[fe80::1%25en0]", "could not read that page: [fe80::1%25en0] does not resolve"},
        {"[]", "could not read that page: [] does not resolve"},
        {"", "could not read that page:  does not resolve"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const std::size_t before = table.asked().size();
        EXPECT_EQ(verdict(check(c.host, table.resolver())), c.verdict);
        ASSERT_EQ(table.asked().size(), before + 1);
        EXPECT_EQ(table.asked().back(), c.host);  // asked once, brackets and all
    }
}

TEST(LinkPreviewAddressAllowed, OnlyPublicAddresses) {
    struct Case {
        std::string text;
        bool allowed;
    };
    const Case cases[] = {
        {"8.8.8.8", true},    {" 8.8.8.8 ", true},      {"2001:db8::1", true}, {"10.0.0.1", false},
        {"::1", false},       {"0177.0.0.1", false},    {"example.com", false}, {"", false},
        {"8.8.8.8\n", false}, {"fe80::1%en0", false},   {"[::ffff:8.8.8.8]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(addressAllowed(c.text), c.allowed);
    }
}

TEST(LinkPreviewWithoutZone, KeepsTheFirstNonEmptyPiece) {
    struct Case {
        std::string text, kept;
    };
    const Case cases[] = {
        {"fe80::1%en0", "fe80::1"}, {"fe80::1%25en0", "fe80::1"}, {"1.2.3.4", "1.2.3.4"},
        {"a%%b", "a"},              {"%en0", "en0"},              {"%%", "%%"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(withoutZone(c.text), c.kept);
    }
}

// Numeric hosts only: the C library reads them itself and asks no name server.
TEST(LinkPreviewSystemResolve, NumericHostsComeBackAsNumericTextWithoutZone) {
    EXPECT_EQ(systemResolve("127.0.0.1"), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(systemResolve("::1"), std::vector<std::string>{"::1"});
    EXPECT_EQ(systemResolve("fe80::1%1"), std::vector<std::string>{"fe80::1"});
    EXPECT_EQ(systemResolve(""), std::vector<std::string>{});
    EXPECT_EQ(systemResolve(std::string_view("127.0.0.1\0.example", 18)), std::vector<std::string>{});
}

}  // namespace
}  // namespace velk::LinkPreview
