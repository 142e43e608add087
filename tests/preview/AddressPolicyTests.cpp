// Reading addresses, judging them public, and the policy that decides which links get a preview.

#include "preview/AddressPolicy.h"
#include "preview/IPAddress.h"
#include "preview/LinkURL.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace velk::LinkPreview {
namespace {

using Octets = std::vector<int>;

std::optional<Octets> octets(std::string_view text) {
    const auto address = IPAddress::parse(text);
    if (!address) return std::nullopt;
    return Octets(address->bytes().begin(), address->bytes().end());
}

// Sixteen octets: `head`, zeros, then `tail`.
Octets v6(std::initializer_list<int> head, std::initializer_list<int> tail = {}) {
    Octets result(head);
    result.resize(16 - tail.size(), 0);
    result.insert(result.end(), tail);
    return result;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    return {std::istream_iterator<std::string>(in), {}};
}

TEST(IPAddressParse, DecimalQuadsAndColonHexWithOneDoubleColonAndADottedTail) {
    const std::pair<std::string, Octets> read[] = {
        {"1.2.3.4", {1, 2, 3, 4}}, {"255.255.255.255", {255, 255, 255, 255}},
        {"0177.0.0.1", {177, 0, 0, 1}},  // leading zeros stay decimal
        {"000000000255.0.0.00", {255, 0, 0, 0}}, {" 8.8.8.8\t", {8, 8, 8, 8}},
        {"\xC2\xA0" "8.8.8.8\xE3\x80\x80", {8, 8, 8, 8}},  // no-break and ideographic spaces
        {"::", v6({})}, {" ::1 ", v6({}, {1})}, {"FE80::ABcd", v6({0xfe, 0x80}, {0xab, 0xcd})}, {"1::", v6({0, 1})},
        {"1:2:3:4:5:6:7:8", {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}},
        {"1:2:3:4:5:6:7::", {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0}},  // "::" for one group
        {"::2:3:4:5:6:7:8", {0, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}},
        {"0000:0000:0000:0000:0000:0000:0000:0001", v6({}, {1})},
        {"::ffff:0127.0.0.01", v6({}, {0xff, 0xff, 127, 0, 0, 1})},  // the tail reads like IPv4 text
        {"1:2:3:4:5:6:1.2.3.4", {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 1, 2, 3, 4}},
        {"64:ff9b::8.8.8.8", v6({0, 0x64, 0xff, 0x9b}, {8, 8, 8, 8})},
    };
    for (const auto& [text, expected] : read) EXPECT_EQ(octets(text), expected) << testing::PrintToString(text);
    const std::string refused[] = {
        "8.8.8.8\n", "127.1", "1.2.3", "1.2.3.4.5", "1..2.3", "1.2.3.4.", ".1.2.3", "256.1.1.1", "1.2.3.1000",
        "99999999999999999999.0.0.1", "0x7f.0.0.1", "2130706433", "+1.2.3.4", "1.2.3.-4", "1.2.3.4 x", "1.2 .3.4",
        "\xEF\xBC\x91.2.3.4", "", "...", "1::2::3", "1:2:3:4:5:6:7:8::", "::1:2:3:4:5:6:7:8", "1:2:3:4:5:6::1.2.3.4",
        "1:2:3:4:5:6:7:1.2.3.4", "12345::", ":::", "::::", ":1::", "1::2:", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9",
        "::1.2.3", "::256.1.1.1", "1.2.3.4::", "::1.2.3.4:5", "g::", "[::1]", "fe80::1%en0", "::1\n", ":",
    };
    for (const std::string& text : refused) EXPECT_EQ(octets(text), std::nullopt) << testing::PrintToString(text);
}

TEST(IPAddressEmbeddedV4, FindsSixToFourMappedCompatibleAndNAT64) {
    const std::pair<std::string, std::optional<Octets>> cases[] = {
        {"2002:0a00:0001::", Octets{10, 0, 0, 1}}, {"2002::", Octets{0, 0, 0, 0}}, {"::ffff:7f00:1", Octets{127, 0, 0, 1}},
        {"::ffff:0.0.0.0", Octets{0, 0, 0, 0}}, {"::8.8.8.8", Octets{8, 8, 8, 8}}, {"::2", Octets{0, 0, 0, 2}},
        {"::0.0.1.0", Octets{0, 0, 1, 0}}, {"64:ff9b::8.8.8.8", Octets{8, 8, 8, 8}}, {"64:ff9b::", Octets{0, 0, 0, 0}},
        {"::", std::nullopt}, {"::1", std::nullopt},  // unspecified and loopback, not 0.0.0.0 and 0.0.0.1
        {"64:ff9b:1::8.8.8.8", std::nullopt},         // only the /96 carries an address
        {"::ffff:0:1.2.3.4", std::nullopt}, {"::1:ffff:1.2.3.4", std::nullopt}, {"fe80::1", std::nullopt},
        {"2001:0:4136:e378:8000:63bf:f5ff:fffe", std::nullopt},  // Teredo is not unwrapped
        {"1.2.3.4", std::nullopt},                                // only IPv6 addresses carry one
    };
    for (const auto& [text, embedded] : cases) {
        const auto address = IPAddress::parse(text);
        ASSERT_TRUE(address) << text;
        const auto found = address->embeddedV4();
        EXPECT_EQ(found ? std::optional(Octets(found->bytes().begin(), found->bytes().end())) : std::nullopt, embedded) << text;
    }
}

// Each range at both of its edges, with the neighbours just outside.
TEST(IPAddressIsPublic, RangesAtTheirEdgesAndEmbeddedAddresses) {
    const std::string publicAddresses =
        "1.0.0.0 9.255.255.255 11.0.0.0 100.63.255.255 100.128.0.0 126.255.255.255 128.0.0.0 169.253.255.255 "
        "169.255.0.0 172.15.255.255 172.32.0.0 192.0.1.1 192.0.3.1 192.88.99.1 192.167.255.255 192.169.0.0 "
        "198.17.255.255 198.20.0.0 198.51.101.7 203.0.112.1 203.0.114.1 223.255.255.255 8.8.8.8 0177.0.0.1 "
        "::ffff:8.8.8.8 ::ffff:0:1.2.3.4 2002:808:808::1 64:ff9a::1 fec0::1 fe00::1 fbff::1 2001:db8::1 2001::1 "
        "2001:0:4136:e378:8000:63bf:f5ff:fffe 100::1 2606:4700:4700::1111 0:0:0:0:0:1:0:0";
    const std::string privateAddresses =
        "0.0.0.0 0.255.255.255 10.0.0.0 10.255.255.255 100.64.0.0 100.127.255.255 127.0.0.1 127.255.255.255 "
        "169.254.0.1 169.254.169.254 172.16.0.0 172.31.255.255 192.0.0.1 192.0.2.1 192.168.1.1 198.18.0.0 "
        "198.19.255.255 198.51.100.7 203.0.113.1 224.0.0.1 239.255.255.250 240.0.0.1 255.255.255.255 "
        ":: ::1 ::2 ::8.8.8.8 ::ffff:127.0.0.1 ::ffff:7f00:1 ::ffff:10.0.0.1 ::ffff:100.64.0.1 2002:0a00:0001:: "
        "2002:c0a8:0101::1 64:ff9b::8.8.8.8 64:ff9b:1::8.8.8.8 fe80::1 febf:ffff::1 fc00::1 fd00::1 fdff:ffff::1 "
        "ff02::1 ff0e::1";
    for (const auto& [list, expected] : {std::pair{publicAddresses, true}, std::pair{privateAddresses, false}}) {
        for (const std::string& text : words(list)) {
            const auto address = IPAddress::parse(text);
            ASSERT_TRUE(address) << text;
            EXPECT_EQ(address->isPublic(), expected) << text;
        }
    }
}

const std::string blocked = "blocked by link-preview policy: ";

std::string verdict(const std::optional<Failure>& failure) { return failure ? failure->description() : "allowed"; }

TEST(LinkPreviewTarget, AcceptsWebLinksAndDropsUserInformation) {
    const std::pair<std::string, std::string> cases[] = {
        {"  https://example.com/a?b=c#d \n", "https://example.com/a?b=c#d"},
        {"\xE2\x80\x83\r\nhttp://example.com\xE2\x80\xA8", "http://example.com"},  // em space, line separator
        {"HTTP://Example.COM/", "HTTP://Example.COM/"}, {"hTTpS://example.com", "hTTpS://example.com"},  // as written
        {"http://user:pw@example.com:8080/p", "http://example.com:8080/p"}, {"http://@example.com/", "http://example.com/"},
        {"http://us%40er:p%3Aw@example.com/", "http://example.com/"},
        {"http://u:p@[::FFFF:127.0.0.1]:81/", "http://[::FFFF:127.0.0.1]:81/"},  // the address is check()'s business
        {"http://[v1.fe80::a+en1]/", "http://[v1.fe80::a+en1]/"}, {"http://example.com:99999/", "http://example.com:99999/"},
        {"http://example.com/%7Euser/a%20b?q=%20&r#f%23", "http://example.com/%7Euser/a%20b?q=%20&r#f%23"},
        {"http://example.com/./a/../b", "http://example.com/./a/../b"},
    };
    for (const auto& [link, url] : cases) {
        const auto found = target(link);
        ASSERT_TRUE(found) << testing::PrintToString(link) << ": " << found.error().description();
        EXPECT_EQ(*found, url) << testing::PrintToString(link);
    }
}

TEST(LinkPreviewTarget, RefusesOtherSchemesMissingHostsAndNonURLs) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"ftp://example.com/file", "mailto:someone@example.com", "file:///etc/passwd", "javascript:alert(1)",
          "gopher://127.0.0.1:6379/_INFO", "httpx://example.com", "example.com/path", "//example.com/x", "", " \n",
          "http://exa mple.com/", "http://example.com/a b", "http://ex\xC3\xA4mple.com/" /* not encoded: no URI */,
          "http://[fe80::1%25en0]/" /* zones are no URI syntax */, "http://[::1/", "http://example.com/%zz",
          "http://u@v@example.com/", std::string("http://example.com\0.evil/", 25)},
         "only http(s) links get a preview"},
        {{"http://", "http:///path", "http:example.com", "https://:443/", "http://user:pw@/"}, "the link has no host"},
    };
    for (const auto& [links, reason] : cases) {
        for (const std::string& link : links) {
            const auto url = target(link);
            ASSERT_FALSE(url) << testing::PrintToString(link) << " gave " << *url;
            EXPECT_EQ(url.error().description(), blocked + reason) << testing::PrintToString(link);
        }
    }
}

// The shown text is the host without brackets; "allowed" where it passes.
TEST(LinkPreviewCheck, NumericHostsAreJudgedWithoutTheResolver) {
    const std::pair<std::string, std::string> cases[] = {
        {"8.8.8.8", "allowed"}, {"[2606:4700:4700::1111]", "allowed"}, {"2606:4700:4700::1111", "allowed"},
        {"[::ffff:8.8.8.8]", "allowed"}, {"127.0.0.1", "127.0.0.1"}, {"[::1]", "::1"}, {"[::FFFF:7f00:1]", "::FFFF:7f00:1"},
        {"[fd00::1]", "fd00::1"},
        // Zero-led parts: the C library and curl read them as octal, so that reading must be
        // public too. An "8" or "9" makes it no octal number, and those programs then resolve
        // the text as a name, which the fetcher pins to the addresses approved here.
        {"0177.0.0.1", "0177.0.0.1"}, {"010.8.8.8", "010.8.8.8"}, {"08.8.8.8", "allowed"},
        {"011.011.011.011", "allowed"},  // 9.9.9.9 in octal, 11.11.11.11 in decimal
        {"010.010.010.010", "010.010.010.010"}, {"[::ffff:0127.0.0.1]", "::ffff:0127.0.0.1"},
    };
    for (const auto& [host, shown] : cases) {
        bool asked = false;
        const auto failure = check(host, [&](std::string_view) { return asked = true, std::vector<std::string>{}; });
        EXPECT_EQ(verdict(failure), shown == "allowed" ? shown : blocked + shown + " is not a public address") << host;
        EXPECT_FALSE(asked) << host;
    }
}

// Each row: the host, then the answer that refuses it, "allowed", or "none" when nothing resolves.
TEST(LinkPreviewCheck, NamesNeedEveryAddressPublic) {
    const std::map<std::string, std::vector<std::string>, std::less<>> answers{
        {"public.example", {"1.2.3.4"}}, {"both.example", {"2606:4700::1111", "::ffff:8.8.8.8", "1.2.3.4"}},
        {"mixed.example", {"1.2.3.4", "10.0.0.5"}}, {"first.example", {"1.2.3.4", "10.0.0.5", "127.0.0.1"}},
        {"v6private.example", {"2606:4700::1111", "fd00::1"}}, {"garbage.example", {"1.2.3.4", "not an address"}},
        {"spaced.example", {" 1.2.3.4\t", "\xC2\xA0::ffff:8.8.8.8"}}, {"linebreak.example", {"1.2.3.4\n"}},
        {"zone.example", {"fe80::1%en0"}}, {"octal.example", {"0177.0.0.1"}}, {"127.1", {"127.0.0.1"}},
        {"0x7f.0.0.1", {"127.0.0.1"}}, {"2130706433", {"127.0.0.1"}},
        {"0300.0250.0.01", {"192.168.0.1"}},  // 300 is no decimal part, so this is a name to us
        {"LOCALHOST", {"::1", "127.0.0.1"}},
    };
    const std::pair<std::string, std::string> cases[] = {
        {"public.example", "allowed"}, {"both.example", "allowed"}, {"spaced.example", "allowed"},
        {"mixed.example", "10.0.0.5"}, {"first.example", "10.0.0.5"}, {"v6private.example", "fd00::1"},
        {"garbage.example", "not an address"}, {"linebreak.example", "1.2.3.4\n"}, {"zone.example", "fe80::1%en0"},
        {"octal.example", "0177.0.0.1"}, {"127.1", "127.0.0.1"}, {"0x7f.0.0.1", "127.0.0.1"}, {"2130706433", "127.0.0.1"},
        {"0300.0250.0.01", "192.168.0.1"}, {"LOCALHOST", "::1"}, {"nothing.example", "none"}, {"[fe80::1%25en0]", "none"},
        {"[]", "none"}, {"", "none"},
    };
    for (const auto& [host, answer] : cases) {
        std::vector<std::string> asked;
        const auto failure = check(host, [&](std::string_view name) {
            asked.emplace_back(name);
            const auto found = answers.find(name);
            return found == answers.end() ? std::vector<std::string>{} : found->second;
        });
        const std::string expected = answer == "allowed" ? answer
                                     : answer == "none"  ? "could not read that page: " + host + " does not resolve"
                                                         : blocked + host + " resolves to " + answer + ", which is not a public address";
        EXPECT_EQ(verdict(failure), expected) << host;
        EXPECT_EQ(asked, std::vector<std::string>{host}) << "asked once, brackets and all";
    }
}

TEST(LinkPreviewAddressAllowed, OnlyPublicAddressTexts) {
    for (std::string_view text : {"8.8.8.8", " 8.8.8.8 ", "2001:db8::1"}) EXPECT_TRUE(addressAllowed(text)) << text;
    for (std::string_view text : {"10.0.0.1", "::1", "0177.0.0.1", "example.com", "", "8.8.8.8\n", "fe80::1%en0", "[::ffff:8.8.8.8]"}) {
        EXPECT_FALSE(addressAllowed(text)) << testing::PrintToString(text);
    }
}

TEST(LinkPreviewWithoutZone, KeepsTheFirstNonEmptyPiece) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"fe80::1%en0", "fe80::1"}, {"fe80::1%25en0", "fe80::1"}, {"1.2.3.4", "1.2.3.4"}, {"a%%b", "a"},
        {"%en0", "en0"}, {"%%", "%%"}, {"", ""},
    };
    for (const auto& [text, kept] : cases) EXPECT_EQ(withoutZone(text), kept) << text;
}

// Numeric hosts only: the C library reads them itself and asks no name server.
TEST(LinkPreviewSystemResolve, NumericHostsComeBackAsNumericTextWithoutZone) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(systemResolve("127.0.0.1"), Texts{"127.0.0.1"});
    EXPECT_EQ(systemResolve("::1"), Texts{"::1"});
    EXPECT_EQ(systemResolve("fe80::1%1"), Texts{"fe80::1"});
    EXPECT_EQ(systemResolve(""), Texts{});
    EXPECT_EQ(systemResolve(std::string_view("127.0.0.1\0.example", 18)), Texts{});
}

TEST(LinkPreviewURLHost, HostAsWrittenWithLiteralBrackets) {
    const std::pair<std::string, std::string> cases[] = {
        {"HTTPS://Host.Example:8443/?q", "Host.Example"}, {"http://u:p@example.com/", "example.com"}, {"http://[::1]:80/", "[::1]"},
        {"http://[::FFFF:127.0.0.1]/", "[::FFFF:127.0.0.1]"}, {"http://[v1.x]/", "[v1.x]"}, {"http://0177.0.0.1/", "0177.0.0.1"},
        {"http://a%41b/", "a%41b"}, {"http:example.com", ""}, {"http:///x", ""}, {"not a url", ""}, {"", ""},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(urlHost(url), host) << url;
}

TEST(LinkPreviewResolveReference, ResolvesAgainstThePageURL) {
    const std::string page = "http://example.com/a/b/c?q#f";
    const std::tuple<std::string, std::string, std::optional<std::string>> cases[] = {
        {page, "/img.png", "http://example.com/img.png"}, {page, "img.png", "http://example.com/a/b/img.png"},
        {page, "../x.png", "http://example.com/a/x.png"}, {page, "../../../../x.png", "http://example.com/x.png"},
        {page, "//cdn.example/x.png", "http://cdn.example/x.png"}, {page, "https://other.example/y", "https://other.example/y"},
        {page, "?z", "http://example.com/a/b/c?z"}, {page, "#g", "http://example.com/a/b/c?q#g"}, {page, "", "http://example.com/a/b/c?q"},
        {page, "javascript:alert(1)", "javascript:alert(1)"},  // target() refuses it later
        {page, "a b.png", std::nullopt}, {page, "http://[::1", std::nullopt}, {"/relative/base", "x.png", std::nullopt},
        {"not a url", "x.png", std::nullopt}, {"http://[::1]/p/", "//[::ffff:1.2.3.4]:8/i.png", "http://[::ffff:1.2.3.4]:8/i.png"},
        {"https://u:p@example.com:444/p", "i.png", "https://u:p@example.com:444/i.png"},
    };
    for (const auto& [base, reference, resolved] : cases) EXPECT_EQ(resolveReference(base, reference), resolved) << base << " + " << reference;
}

}  // namespace
}  // namespace velk
