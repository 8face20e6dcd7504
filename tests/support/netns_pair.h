// Two network namespaces joined by a veth pair, standing for two machines: the client side has
// 192.0.2.1, the server side 192.0.2.2 (TEST-NET-1). Created by the constructor and deleted by
// the destructor; needs root (reason() says why when usable() is false).
//
// Sockets belong to the namespace of the thread that creates them and keep working from any
// thread afterwards, so a test creates a server inside onServer and connects inside onClient.
#pragma once

#include <string>

class NetnsPair {
public:
    static constexpr const char* clientAddress = "192.0.2.1";
    static constexpr const char* serverAddress = "192.0.2.2";

    NetnsPair();
    ~NetnsPair();
    NetnsPair(const NetnsPair&) = delete;
    NetnsPair& operator=(const NetnsPair&) = delete;

    bool usable() const { return m_reason.empty(); }
    const std::string& reason() const { return m_reason; }

    // Limits the link to rate (tc's form, such as "2mbit") each way with a token bucket filter
    // (tbf) on both ends of the veth pair; false when tc refused.
    bool limitRate(const std::string& rate);

    // Runs f with the calling thread inside the client's or the server's namespace.
    template<class F>
    void onClient(F f)
    {
        inside(m_client, f);
    }
    template<class F>
    void onServer(F f)
    {
        inside(m_server, f);
    }

private:
    template<class F>
    void inside(const std::string& ns, F& f)
    {
        enter(ns);
        // Back home even when f throws: the thread goes on to make sockets and processes.
        struct Return {
            NetnsPair* pair;
            ~Return() noexcept(false) { pair->leave(); }
        } home { this };
        f();
    }
    void enter(const std::string& ns);
    void leave();

    std::string m_client;
    std::string m_server;
    std::string m_clientIf;
    std::string m_serverIf;
    std::string m_reason;
    int m_home = -1;
};
