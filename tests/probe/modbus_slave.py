#!/usr/bin/python3
"""A Modbus TCP slave with known data for the prober's tests.

usage: modbus_slave.py ADDRESS PORT WRITE_LOG

Serves unit 1 only (other units get no answer at all). Objects 0..15 hold:
  coils            k % 3 == 0 -> 1
  discrete inputs  k % 2 == 1 -> 1
  holding regs     1000 + k
  input regs       2000 + k
Anything past object 15 is an illegal data address. Every write that reaches the data is appended
to WRITE_LOG as "FUNCTION ADDRESS COUNT".
"""
import logging
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartTcpServer

SIZE = 16


class LoggedSlave(ModbusSlaveContext):
    def __init__(self, log_path, **kwargs):
        super().__init__(**kwargs)
        self.log_path = log_path

    def setValues(self, fc_as_hex, address, values):  # noqa: N802 (pymodbus' name)
        with open(self.log_path, "a", encoding="ascii") as log:
            log.write(f"{fc_as_hex} {address} {len(values)}\n")
        super().setValues(fc_as_hex, address, values)


def main():
    address, port, log_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    open(log_path, "w", encoding="ascii").close()
    logging.disable(logging.CRITICAL)
    slave = LoggedSlave(
        log_path,
        co=ModbusSequentialDataBlock(0, [1 if k % 3 == 0 else 0 for k in range(SIZE)]),
        di=ModbusSequentialDataBlock(0, [1 if k % 2 == 1 else 0 for k in range(SIZE)]),
        hr=ModbusSequentialDataBlock(0, [1000 + k for k in range(SIZE)]),
        ir=ModbusSequentialDataBlock(0, [2000 + k for k in range(SIZE)]),
        zero_mode=True,
    )
    context = ModbusServerContext(slaves={1: slave}, single=False)
    # A slave restarted on its address binds again while connections of its last run still close.
    StartTcpServer(context=context, address=(address, port), ignore_missing_slaves=True, allow_reuse_address=True)


if __name__ == "__main__":
    main()
