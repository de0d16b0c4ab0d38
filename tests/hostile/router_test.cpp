// A hostile router against the router's part: a fake IGD on 127.0.0.1
// (asked through its description's address, so no search goes onto the
// network) that answers too much, too slowly, never, or with garbage, at
// the description and at the control address. The window's thread goes on
// while the router holds its answer, the status text says why, the memory
// stays bounded; and a router that behaves gets its mapping renewed and
// removed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_igd.h"
#include "platform/router_port.h"
#include "process_memory.h"
#include "wait_until.h"

namespace tavik {
namespace {

using test::FakeIgd;
using test::Fault;

RouterPort::Setup SetupFor(const FakeIgd& igd, std::uint32_t lease = RouterPort::kLeaseSeconds) {
  RouterPort::Setup setup;
  setup.descriptionUrl = igd.DescriptionUrl();
  setup.limits.exchangeMs = 1000;
  setup.leaseSeconds = lease;
  return setup;
}

bool Settled(const RouterPort& part) {
  const auto s = part.Mapping().state;
  return s == RouterMapping::State::Mapped || s == RouterMapping::State::Failed;
}

TEST(HostileRouter, EachBadAnswerIsAStatusTextAndTheWindowGoesOn) {
  struct Case {
    Fault fault;
    const char* text;
  };
  const Case cases[] = {
      {Fault::DescriptionHuge, "odpowiedź routera dłuższa niż 64 KiB"},
      {Fault::DescriptionSilent, "router nie odpowiedział w ciągu 1 s"},
      {Fault::DescriptionTrickle, "router nie odpowiedział w ciągu 1 s"},
      {Fault::DescriptionGarbage, "router odpowiedział niezrozumiale (opis urządzenia nie jest odpowiedzią HTTP)"},
      {Fault::NoService, "router odpowiedział niezrozumiale (opis urządzenia bez usługi połączenia WAN)"},
      {Fault::NamedControl, "router odpowiedział niezrozumiale (adres sterowania „http://router.example/ctl”)"},
      {Fault::SoapHuge, "odpowiedź routera dłuższa niż 64 KiB"},
      {Fault::SoapRefuses, "router odmówił: 718 ConflictInMappingEntry"},
      {Fault::SoapBadAddress, "router odpowiedział niezrozumiale (adres zewnętrzny „not an address”)"},
  };
  const std::uint64_t before = test::ResidentBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeIgd igd(c.fault);
    RouterPort part(SetupFor(igd));
    std::vector<RouterMapping::State> said;
    QObject::connect(&part, &RouterPort::changed, &part,
                     [&](const RouterMapping& m) { said.push_back(m.state); });
    // Returns at once: the question goes to the part's own thread, and the
    // window's thread turns while the router holds it.
    part.SetWanted(true, 5997);
    EXPECT_FALSE(Settled(part));
    ASSERT_TRUE(test::WaitUntil([&] { return Settled(part); }));
    EXPECT_FALSE(igd.Requests().empty());
    EXPECT_EQ(part.Mapping().state, RouterMapping::State::Failed);
    EXPECT_EQ(part.Mapping().text, QString::fromUtf8(c.text));
    EXPECT_EQ(said, (std::vector<RouterMapping::State>{RouterMapping::State::Asking, RouterMapping::State::Failed}));
    // A refusal is not asked again while the wish stays.
    const std::size_t asked = igd.Requests().size();
    part.SetWanted(true, 5997);
    test::WaitUntil([] { return false; }, 100);
    EXPECT_EQ(igd.Requests().size(), asked);
    // Oversize answers were cut at the cap, far below what was sent.
    if (c.fault == Fault::DescriptionHuge || c.fault == Fault::SoapHuge) {
      EXPECT_LT(igd.BytesSent(), 64u * 1024 * 1024);
    }
  }
  // 256 MiB offered twice; at most 64 KiB of each kept.
  EXPECT_LT(test::ResidentBytes(), before + 32u * 1024 * 1024);
}

TEST(HostileRouter, ARouterThatBehavesIsRenewedAndTheMappingRemoved) {
  FakeIgd igd(Fault::None);
  {
    RouterPort part(SetupFor(igd, 1));  // a lease of 1 s: asked again each second
    part.SetWanted(true, 5997);
    ASSERT_TRUE(test::WaitUntil([&] { return Settled(part); }));
    EXPECT_EQ(part.Mapping().state, RouterMapping::State::Mapped);
    EXPECT_EQ(part.Mapping().text, QStringLiteral("przekierowano port 5997 na routerze 11.22.33.1"));
    EXPECT_EQ(part.Mapping().externalAddress, QStringLiteral("11.22.33.1"));
    EXPECT_EQ(part.Mapping().externalPort, 5997);
    ASSERT_TRUE(test::WaitUntil([&] { return igd.Count("AddPortMapping") >= 2; }));
    // Waiting stops: the mapping goes.
    part.SetWanted(false, 5997);
    ASSERT_TRUE(test::WaitUntil([&] { return part.Mapping().state == RouterMapping::State::Idle; }));
    EXPECT_EQ(igd.Count("DeletePortMapping"), 1);
    // Waiting again, then the part goes: its destructor removes it.
    part.SetWanted(true, 5997);
    ASSERT_TRUE(test::WaitUntil([&] { return part.Mapping().state == RouterMapping::State::Mapped; }));
  }
  EXPECT_EQ(igd.Count("DeletePortMapping"), 2);
  const std::vector<std::string> requests = igd.Requests();
  EXPECT_EQ(requests.back(), "DeletePortMapping");
}

TEST(HostileRouter, OffAsksNothingAndAWishWithinOneTurnCountsAsItsLast) {
  FakeIgd igd(Fault::None);
  RouterPort::Setup off = SetupFor(igd);
  off.offByEnvironment = true;
  {
    RouterPort part(off);
    part.SetWanted(true, 5997);
    test::WaitUntil([] { return false; }, 200);
    EXPECT_EQ(part.Mapping().state, RouterMapping::State::Off);
    EXPECT_FALSE(part.WorkerStarted());
  }
  RouterPort part(SetupFor(igd));
  part.SetEnabled(false);
  part.SetWanted(true, 5997);
  test::WaitUntil([] { return false; }, 200);
  EXPECT_EQ(part.Mapping().state, RouterMapping::State::Off);
  EXPECT_TRUE(igd.Requests().empty());
  // On again: mapped. Then a caller comes: waiting stops and the link
  // begins in one turn, and the router hears nothing of it.
  part.SetEnabled(true);
  ASSERT_TRUE(test::WaitUntil([&] { return part.Mapping().state == RouterMapping::State::Mapped; }));
  const std::size_t asked = igd.Requests().size();
  part.SetWanted(false, 5997);
  part.SetWanted(true, 5997);
  test::WaitUntil([] { return false; }, 200);
  EXPECT_EQ(igd.Requests().size(), asked);
  EXPECT_EQ(part.Mapping().state, RouterMapping::State::Mapped);
  // Off while mapped removes it.
  part.SetEnabled(false);
  ASSERT_TRUE(test::WaitUntil([&] { return igd.Count("DeletePortMapping") == 1; }));
  EXPECT_EQ(part.Mapping().state, RouterMapping::State::Off);
}

}  // namespace
}  // namespace tavik
