#include "CascadeRemoteKeys.h"
#include "CascadeWindow.h"
#include "CascadeWindowTree.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records its callbacks in a shared log and handles the keys it is told to.
class LoggingWindow : public CascadeWindow {
public:
    LoggingWindow(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    bool bHandleKeys = false;
    bool bHandleNav = false;
    bool bAcceptFocus = true;
    CascadeWindow* pSeenProposal = nullptr;

    void OnMaterialize() override { m_log.push_back(m_name + ".materialize"); }
    void OnMaterialized() override { m_log.push_back(m_name + ".materialized"); }
    void OnVanish() override { m_log.push_back(m_name + ".vanish"); }
    void OnSetFocus() override { m_log.push_back(m_name + ".setfocus"); }
    void OnClearFocus() override { m_log.push_back(m_name + ".clearfocus"); }
    bool OnKeyDown(unsigned long) override
    {
        m_log.push_back(m_name + ".keydown");
        return bHandleKeys;
    }
    bool OnKeyUp(unsigned long) override
    {
        m_log.push_back(m_name + ".keyup");
        return bHandleKeys;
    }
    bool OnNavKey(unsigned long, CascadeWindow*& proposed) override
    {
        m_log.push_back(m_name + ".nav");
        pSeenProposal = proposed;
        return bHandleNav;
    }
    bool WillAcceptFocus() override { return bAcceptFocus; }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class CascadeWindowTest : public testing::Test {
protected:
    std::vector<std::string> log;
    LoggingWindow top { "top", log };
    LoggingWindow panel { "panel", log };
    LoggingWindow left { "left", log };
    LoggingWindow right { "right", log };

    void SetUp() override
    {
        top.SetRectAbsolute({ 0, 0, 1280, 720 });
        panel.SetRectRelative({ 100, 50, 200, 100 });
        left.SetRectRelative({ 0, 0, 50, 50 });
        right.SetRectRelative({ 60, 0, 50, 50 });
        top.AddChild(&panel);
        panel.AddChild(&left);
        panel.AddChild(&right);
        top.Materialize(kAppNormal);
        left.SetFocus(false);
        log.clear();
    }

    void TearDown() override { top.Vanish(); }
};

TEST_F(CascadeWindowTest, KeyBubblesToParentsUntilOneHandlesIt)
{
    panel.bHandleKeys = true;
    CascadeWindowTree::Get().RouteKey(kRemoteSelect, true);
    CascadeWindowTree::Get().RouteKey(kRemoteSelect, false);
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "left.keydown", "panel.keydown", "left.keyup", "panel.keyup" }));
}

TEST_F(CascadeWindowTest, UnhandledKeyReachesTheTopLevelWindow)
{
    CascadeWindowTree::Get().RouteKey(kRemoteExit, true);
    EXPECT_EQ(log, (std::vector<std::string> { "left.keydown", "panel.keydown", "top.keydown" }));
}

TEST_F(CascadeWindowTest, DirectionKeyOffersTheProposalAlongTheChainThenMovesTheFocus)
{
    CascadeWindowTree::Get().RouteKey(kRemoteRight, true);
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "left.nav", "panel.nav", "top.nav", "left.clearfocus", "right.setfocus" }));
    EXPECT_EQ(left.pSeenProposal, &right);
    EXPECT_EQ(top.pSeenProposal, &right);
    EXPECT_TRUE(right.IsActiveFocus());
    EXPECT_FALSE(left.IsActiveFocus());
}

TEST_F(CascadeWindowTest, ConsumedDirectionKeyKeepsTheFocus)
{
    panel.bHandleNav = true;
    CascadeWindowTree::Get().RouteKey(kRemoteRight, true);
    EXPECT_EQ(log, (std::vector<std::string> { "left.nav", "panel.nav" }));
    EXPECT_EQ(CascadeWindow::GetFocus(), &left);
}

TEST_F(CascadeWindowTest, DirectionKeyAtAnEdgeProposesNothing)
{
    CascadeWindowTree::Get().RouteKey(kRemoteLeft, true);
    EXPECT_EQ(top.pSeenProposal, nullptr);
    EXPECT_EQ(CascadeWindow::GetFocus(), &left);
}

TEST_F(CascadeWindowTest, RectanglesAreRelativeToTheParent)
{
    EXPECT_EQ(right.GetRectAbsolute(), CascadeRect(160, 50, 50, 50));
    right.SetRectAbsolute({ 300, 300, 10, 10 });
    EXPECT_EQ(right.GetRectRelative(), CascadeRect(200, 250, 10, 10));
    panel.SetRectRelative({ 0, 0, 200, 100 });
    EXPECT_EQ(right.GetRectAbsolute(), CascadeRect(200, 250, 10, 10));
}

TEST_F(CascadeWindowTest, FocusIsRefusedByAWindowThatDoesNotAcceptIt)
{
    panel.bAcceptFocus = false;
    EXPECT_FALSE(panel.SetFocus(true));
    EXPECT_EQ(CascadeWindow::GetFocus(), &left);
    EXPECT_TRUE(log.empty());
}

TEST_F(CascadeWindowTest, ParentOfMeansAnyAncestor)
{
    EXPECT_TRUE(top.IsParentOf(&left));
    EXPECT_TRUE(panel.IsParentOf(&left));
    EXPECT_FALSE(left.IsParentOf(&panel));
    EXPECT_FALSE(panel.IsParentOf(&panel));
    EXPECT_FALSE(panel.IsParentOf(nullptr));
}

TEST_F(CascadeWindowTest, VanishCallsBackAndTakesTheFocusAlong)
{
    top.Vanish();
    EXPECT_EQ(log, (std::vector<std::string> { "top.vanish", "left.clearfocus" }));
    EXPECT_EQ(CascadeWindow::GetFocus(), nullptr);
    EXPECT_FALSE(left.IsShown());
    top.Vanish();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(CascadeWindowTest, KeysGoToTheTopmostWindowWhenTheFocusIsNotShown)
{
    std::vector<std::string> otherLog;
    LoggingWindow popup("popup", otherLog);
    LoggingWindow hidden("hidden", otherLog);
    popup.Materialize(kAppNormal);
    hidden.SetFocus(false);
    CascadeWindowTree::Get().RouteKey(kRemoteSelect, true);
    EXPECT_EQ(otherLog,
        (std::vector<std::string> {
            "popup.materialize", "popup.materialized", "hidden.setfocus", "popup.keydown" }));
    popup.Vanish();
}

TEST(CascadeWindowLifetime, MaterializeOrderAndDestruction)
{
    std::vector<std::string> log;
    LoggingWindow parent("parent", log);
    {
        LoggingWindow child("child", log);
        parent.AddChild(&child);
        EXPECT_FALSE(child.Materialize(kAppNormal));
        EXPECT_TRUE(parent.Materialize(kAppNormal));
        EXPECT_FALSE(parent.Materialize(kAppNormal));
        child.SetFocus(false);
    }
    // The child took itself out of its parent and of the focus.
    EXPECT_TRUE(parent.GetChildren().empty());
    EXPECT_EQ(CascadeWindow::GetFocus(), nullptr);
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "parent.materialize", "parent.materialized", "child.setfocus" }));
    parent.Vanish();
}

TEST(CascadeWindowLifetime, HigherPlanesStayAboveLaterWindows)
{
    std::vector<std::string> log;
    LoggingWindow overlay("overlay", log);
    LoggingWindow normal("normal", log);
    overlay.Materialize(kAppNormal + 1);
    normal.Materialize(kAppNormal);
    EXPECT_EQ(
        CascadeWindowTree::Get().GetShown(), (std::vector<CascadeWindow*> { &normal, &overlay }));
    normal.Vanish();
    overlay.Vanish();
}

} // namespace
