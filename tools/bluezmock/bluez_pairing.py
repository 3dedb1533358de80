'''The bluez5 template of python-dbusmock, with pairing that asks the agent.

Discovery starts and stops without a discovery filter, as with the daemon.

The plain template pairs every device at once. Here Device1.Pair asks the
agent that the caller registered (RequestPinCode, as a device with a fixed
PIN makes the daemon do) and fails with AuthenticationFailed unless the
answer is the device's code (SetPairingCode; "0000" until set).
'''
import dbus

from dbusmock import mockobject
from dbusmock.templates.bluez5 import *  # noqa: F401,F403 (the template's methods)
from dbusmock.templates import bluez5

AGENT_IFACE = 'org.bluez.Agent1'


@dbus.service.method(AGENT_MANAGER_IFACE, in_signature='os', out_signature='', sender_keyword='sender')
def RegisterAgentOfSender(manager, agent_path, capability, sender=None):
    bluez5.RegisterAgent(manager, agent_path, capability)
    manager.agent_of_sender[sender] = str(agent_path)


@dbus.service.method(AGENT_MANAGER_IFACE, in_signature='o', out_signature='', sender_keyword='sender')
def UnregisterAgentOfSender(manager, agent_path, sender=None):
    bluez5.UnregisterAgent(manager, agent_path)
    manager.agent_of_sender.pop(sender, None)


@dbus.service.method(DEVICE_IFACE, in_signature='', out_signature='', sender_keyword='sender')
def PairThroughAgent(device, sender=None):
    if device.paired:
        raise dbus.exceptions.DBusException('Already Exists', name='org.bluez.Error.AlreadyExists')
    manager = mockobject.objects['/org/bluez']
    agent = manager.agent_of_sender.get(sender)
    if agent is None:
        raise dbus.exceptions.DBusException('No agent', name='org.bluez.Error.AuthenticationFailed')
    code = device.connection.call_blocking(sender, agent, AGENT_IFACE, 'RequestPinCode', 'o',
                                           [dbus.ObjectPath(device.path)], timeout=30)
    if str(code) != getattr(device, 'pin_code', '0000'):
        raise dbus.exceptions.DBusException('Authentication Failed', name='org.bluez.Error.AuthenticationFailed')
    props = device.props[DEVICE_IFACE]
    mockobject.objects['/'].PairDevice(str(props['Adapter']).rsplit('/', 1)[-1], str(props['Address']),
                                       int(props['Class']))


def _set_discovering(adapter, on):
    # The template's own methods need a discovery filter set first, which
    # the daemon does not.
    props = adapter.props[ADAPTER_IFACE]
    props['Discovering'] = dbus.Boolean(on, variant_level=1)
    adapter.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as',
                       [ADAPTER_IFACE, {'Discovering': props['Discovering']}, []])


def StartDiscoveryPlain(adapter):
    _set_discovering(adapter, True)


def StopDiscoveryPlain(adapter):
    _set_discovering(adapter, False)


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='ss', out_signature='s')
def AddAdapter(self, device_name, system_name):
    path = bluez5.AddAdapter(self, device_name, system_name)
    adapter = mockobject.objects[path]
    adapter.AddMethods(ADAPTER_IFACE, [('StartDiscovery', '', '', StartDiscoveryPlain),
                                       ('StopDiscovery', '', '', StopDiscoveryPlain)])
    return path


def _device(adapter_device_name, device_address):
    path = '/org/bluez/' + adapter_device_name + '/dev_' + device_address.replace(':', '_').upper()
    if path not in mockobject.objects:
        raise dbus.exceptions.DBusException('No such device', name=BLUEZ_MOCK_IFACE + '.NoSuchDevice')
    return mockobject.objects[path]


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='sss', out_signature='s')
def AddDevice(self, adapter_device_name, device_address, alias):
    path = bluez5.AddDevice(self, adapter_device_name, device_address, alias)
    device = mockobject.objects[path]
    device.methods[DEVICE_IFACE]['Pair'] = ('', '', '', PairThroughAgent)
    return path


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='ssu', out_signature='')
def SetDeviceClass(_self, adapter_device_name, device_address, class_):
    _device(adapter_device_name, device_address).props[DEVICE_IFACE]['Class'] = dbus.UInt32(class_, variant_level=1)


@dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='sss', out_signature='')
def SetPairingCode(_self, adapter_device_name, device_address, code):
    _device(adapter_device_name, device_address).pin_code = str(code)


def load(mock, parameters):
    bluez5.load(mock, parameters)
    manager = mockobject.objects['/org/bluez']
    manager.agent_of_sender = {}
    manager.methods[AGENT_MANAGER_IFACE]['RegisterAgent'] = ('os', '', '', RegisterAgentOfSender)
    manager.methods[AGENT_MANAGER_IFACE]['UnregisterAgent'] = ('o', '', '', UnregisterAgentOfSender)
