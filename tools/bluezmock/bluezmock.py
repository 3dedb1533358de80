#!/usr/bin/python3
'''A private system bus with a mock Bluetooth daemon on it, driven by lines.

Starts dbus-daemon (a bus of its own, never the machine's) and python-dbusmock
with the bluez_pairing template beside this file, prints "bus ADDRESS" and
then takes one command per line on standard input (or from -c), answering
"ok" or "error TEXT":

  adapter NAME                          a powered adapter (hci0, ...)
  remove-adapter NAME                   the adapter goes, with its devices
  device ADAPTER ADDRESS CLASS CODE [NAME...]
                                        a visible device: class of device
                                        (decimal or 0x...), pairing code,
                                        name (empty when left out)
  logind                                a mock logind on the same bus
  wait-inhibitors COUNT                 ok once the mock logind holds COUNT
                                        inhibitor locks (within 10 s)
  resolved                              a mock systemd-resolved on the same
                                        bus (resolved.py beside this file)
  link-dns IFINDEX SERVERS              ok when the mock resolved holds
                                        SERVERS for the interface (joined by
                                        ",", "-" for none), within 10 s
  resolved-policy POLICY                how the mock resolved meets the
                                        calls: open, admin, refuse, silent
                                        (resolved.py)
  quit

Everything ends with standard input (or quit). Usage for a user's try:
  bluezmock.py -c 'adapter hci0' -c 'device hci0 00:11:22:33:44:55 0x5a020c 1234 My phone'
then start the suite with DBUS_SYSTEM_BUS_ADDRESS set to the printed address.
'''
import os
import shutil
import subprocess
import sys
import tempfile
import time

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG = '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
'''


# The longest path a Unix socket's address holds (its 108 bytes less the
# closing zero).
SOCKET_PATH_MAX = 107


def bus_folder():
    '''A private folder for the bus: in the temporary folder when the socket's
    path fits an address there, else in /tmp (a long TMPDIR).'''
    folder = tempfile.mkdtemp(prefix='bluezmock-')
    if len(os.fsencode(os.path.join(folder, 'bus'))) <= SOCKET_PATH_MAX:
        return folder
    os.rmdir(folder)
    return tempfile.mkdtemp(prefix='bluezmock-', dir='/tmp')


def start_bus(folder):
    conf = os.path.join(folder, 'bus.conf')
    with open(conf, 'w', encoding='utf-8') as f:
        f.write(CONFIG % os.path.join(folder, 'bus'))
    daemon = subprocess.Popen(['dbus-daemon', '--config-file=' + conf, '--nofork', '--print-address'],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = daemon.stdout.readline().strip()
    if not address:
        raise RuntimeError('dbus-daemon gave no address')
    return daemon, address


def start_mock(address):
    env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=address)
    mock = subprocess.Popen([sys.executable, '-m', 'dbusmock', '--system', '--template',
                             os.path.join(HERE, 'bluez_pairing.py')],
                            env=env, stdout=subprocess.DEVNULL)
    bus = dbus.bus.BusConnection(address)
    # dbusmock takes its name once the template is loaded.
    for _ in range(500):
        if bus.name_has_owner('org.bluez'):
            return mock, dbus.Interface(bus.get_object('org.bluez', '/'), 'org.bluez.Mock')
        if mock.poll() is not None:
            break
        time.sleep(0.02)
    raise RuntimeError('the mock daemon did not come up')


def start_logind(address):
    env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=address)
    process = subprocess.Popen([sys.executable, '-m', 'dbusmock', '--system', '--template', 'logind'],
                               env=env, stdout=subprocess.DEVNULL)
    bus = dbus.bus.BusConnection(address)
    for _ in range(500):
        if bus.name_has_owner('org.freedesktop.login1'):
            return process, dbus.Interface(bus.get_object('org.freedesktop.login1', '/org/freedesktop/login1'),
                                           'org.freedesktop.login1.Manager')
        if process.poll() is not None:
            break
        time.sleep(0.02)
    raise RuntimeError('the mock logind did not come up')


def start_resolved(address):
    env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=address)
    process = subprocess.Popen([sys.executable, '-m', 'dbusmock', '--system', '--template',
                                os.path.join(HERE, 'resolved.py')],
                               env=env, stdout=subprocess.DEVNULL)
    bus = dbus.bus.BusConnection(address)
    for _ in range(500):
        if bus.name_has_owner('org.freedesktop.resolve1'):
            return process, dbus.Interface(bus.get_object('org.freedesktop.resolve1', '/org/freedesktop/resolve1'),
                                           'org.velmar.ResolvedMock')
        if process.poll() is not None:
            break
        time.sleep(0.02)
    raise RuntimeError('the mock resolved did not come up')


def run(mock, line, extra=None):
    words = line.split()
    if not words:
        return
    if words[0] == 'resolved' and len(words) == 1 and extra is not None:
        process, resolved = start_resolved(extra['address'])
        extra['processes'].append(process)
        extra['resolved'] = resolved
        return
    if words[0] == 'link-dns' and len(words) == 3 and extra is not None and extra.get('resolved'):
        # The servers are given off the dial's path: a moment after the
        # link is reported up.
        for _ in range(500):
            held = str(extra['resolved'].LinkDNS(int(words[1])))
            if held == words[2]:
                return
            time.sleep(0.02)
        raise ValueError('the mock resolved holds %s for link %s' % (held, words[1]))
    if words[0] == 'resolved-policy' and len(words) == 2 and extra is not None and extra.get('resolved'):
        extra['resolved'].SetPolicy(words[1])
        return
    if words[0] == 'logind' and len(words) == 1 and extra is not None:
        process, manager = start_logind(extra['address'])
        extra['processes'].append(process)
        extra['logind'] = manager
        return
    if words[0] == 'wait-inhibitors' and len(words) == 2 and extra is not None and extra.get('logind'):
        # logind drops a lock when its holder closes the descriptor, which
        # it notices a moment later.
        for _ in range(500):
            held = len(extra['logind'].ListInhibitors())
            if held == int(words[1]):
                return
            time.sleep(0.02)
        raise ValueError('the mock logind holds %d inhibitor locks' % held)
    if words[0] == 'adapter' and len(words) == 2:
        mock.AddAdapter(words[1], 'velmar-test')
    elif words[0] == 'remove-adapter' and len(words) == 2:
        mock.RemoveAdapterWithDevices(words[1])
    elif words[0] == 'device' and len(words) >= 5:
        name = line.split(None, 5)[5] if len(words) > 5 else ''
        mock.AddDevice(words[1], words[2], name)
        mock.SetDeviceClass(words[1], words[2], dbus.UInt32(int(words[3], 0)))
        mock.SetPairingCode(words[1], words[2], words[4])
    else:
        raise ValueError('unknown command: ' + line)


def main():
    commands = [sys.argv[i + 1] for i, a in enumerate(sys.argv[:-1]) if a == '-c']
    folder = bus_folder()
    daemon = None
    try:
        daemon, address = start_bus(folder)
        mock_process = None
        extra = {'address': address, 'processes': []}
        try:
            mock_process, mock = start_mock(address)
            for c in commands:
                run(mock, c, extra)
            print('bus ' + address, flush=True)
            for line in sys.stdin:
                line = line.strip()
                if line == 'quit':
                    break
                try:
                    run(mock, line, extra)
                    print('ok', flush=True)
                except Exception as e:  # pylint: disable=broad-except
                    print('error ' + str(e).replace('\n', ' '), flush=True)
        finally:
            for process in extra['processes']:
                process.terminate()
                process.wait()
            if mock_process:
                mock_process.terminate()
                mock_process.wait()
    finally:
        if daemon:
            daemon.terminate()
            daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
