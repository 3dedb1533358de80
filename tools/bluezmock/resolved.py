'''python-dbusmock template: systemd-resolved's link name servers.

SetLinkDNS(ia(iay)) keeps the servers given for an interface index and
RevertLink(i) drops them, as resolved's Manager does; the test interface
org.velmar.ResolvedMock answers LinkDNS(i) with them as text joined by ","
("-" when the link has none).
'''

BUS_NAME = 'org.freedesktop.resolve1'
MAIN_OBJ = '/org/freedesktop/resolve1'
MAIN_IFACE = 'org.freedesktop.resolve1.Manager'
SYSTEM_BUS = True

TEST_IFACE = 'org.velmar.ResolvedMock'


def load(mock, parameters):  # pylint: disable=unused-argument
    mock.link_dns = {}
    mock.AddMethods(MAIN_IFACE, [
        ('SetLinkDNS', 'ia(iay)', '',
         'self.link_dns[int(args[0])] = ['
         '__import__("socket").inet_ntop(int(f), bytes(bytearray(a))) for f, a in args[1]]'),
        ('RevertLink', 'i', '', 'self.link_dns.pop(int(args[0]), None)'),
    ])
    mock.AddMethod(TEST_IFACE, 'LinkDNS', 'i', 's',
                   'ret = ",".join(self.link_dns.get(int(args[0]), [])) or "-"')
