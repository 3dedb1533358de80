'''python-dbusmock template: systemd-resolved's link name servers.

SetLinkDNS(ia(iay)) keeps the servers given for an interface index and
RevertLink(i) drops them, as resolved's Manager does; the test interface
org.velmar.ResolvedMock answers LinkDNS(i) with them as text joined by ","
("-" when the link has none), and SetPolicy(s) decides how resolved meets
the two calls, as polkit would have it decide:

  open     every caller may (the default)
  admin    a stock desktop's auth_admin_keep: only a call that allows
           interactive authorization (the user is asked and agrees);
           any other is refused with InteractiveAuthorizationRequired
  refuse   every call is refused (AccessDenied: the user said no)
  silent   the calls are never answered (a resolver that hangs)
'''

import dbus
import dbus.lowlevel

BUS_NAME = 'org.freedesktop.resolve1'
MAIN_OBJ = '/org/freedesktop/resolve1'
MAIN_IFACE = 'org.freedesktop.resolve1.Manager'
SYSTEM_BUS = True

TEST_IFACE = 'org.velmar.ResolvedMock'

GUARDED = ('SetLinkDNS', 'RevertLink')


def load(mock, parameters):  # pylint: disable=unused-argument
    mock.link_dns = {}
    mock.policy = 'open'
    mock.interactive = False

    # The method's code does not see the message: a filter, which runs
    # before the call is dispatched, notes its interactive-authorization
    # flag, or swallows the call unanswered.
    def note(_connection, message):
        if (message.get_type() == dbus.lowlevel.MESSAGE_TYPE_METHOD_CALL and
                message.get_interface() == MAIN_IFACE and message.get_member() in GUARDED):
            if mock.policy == 'silent':
                return dbus.lowlevel.HANDLER_RESULT_HANDLED
            mock.interactive = message.get_allow_interactive_authorization()
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED

    mock.connection.add_message_filter(note)
    guard = ('if self.policy == "refuse": raise dbus.exceptions.DBusException('
             '"denied", name="org.freedesktop.DBus.Error.AccessDenied")\n'
             'if self.policy == "admin" and not self.interactive: raise dbus.exceptions.DBusException('
             '"authentication required", name="org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")\n')
    mock.AddMethods(MAIN_IFACE, [
        ('SetLinkDNS', 'ia(iay)', '',
         guard + 'self.link_dns[int(args[0])] = ['
         '__import__("socket").inet_ntop(int(f), bytes(bytearray(a))) for f, a in args[1]]'),
        ('RevertLink', 'i', '', guard + 'self.link_dns.pop(int(args[0]), None)'),
    ])
    mock.AddMethod(TEST_IFACE, 'LinkDNS', 'i', 's',
                   'ret = ",".join(self.link_dns.get(int(args[0]), [])) or "-"')
    mock.AddMethod(TEST_IFACE, 'SetPolicy', 's', '', 'self.policy = str(args[0])')
