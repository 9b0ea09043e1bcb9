<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>core</name>
    <message>
        <source>你输入的原设备地址格式有误!</source>
        <translation>The current device address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的目标设备地址格式有误!</source>
        <translation>The new device address you entered is not valid!</translation>
    </message>
    <message>
        <source>请指定正确的设备地址，正确值范围为1-250</source>
        <translation>Please give a valid device address, from 1 to 250</translation>
    </message>
    <message>
        <source>请指定正确的设备地址，正确值范围为1-250!</source>
        <translation>Please give a valid device address, from 1 to 250!</translation>
    </message>
    <message>
        <source>你输入的值有误，请输入0-9的数据，不能含字母！</source>
        <translation>The value you entered is not valid: enter the digits 0-9, no letters!</translation>
    </message>
    <message>
        <source>你输入的值有误，正确的值范围为-10到10!</source>
        <translation>The value you entered is not valid: the range is -10 to 10!</translation>
    </message>
    <message>
        <source>你输入的值有误，正确的值范围为2400,4800,9600或19200!</source>
        <translation>The value you entered is not valid: it must be 2400, 4800, 9600 or 19200!</translation>
    </message>
    <message>
        <source>你输入的定时时长格式有误，应该为数字，值范围为50-60000!</source>
        <translation>The interval you entered is not valid: it must be a number from 50 to 60000!</translation>
    </message>
    <message>
        <source>你输入的功能码格式有误!</source>
        <translation>The function code you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的数据长度格式有误!</source>
        <translation>The data length you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的起始地址格式有误!</source>
        <translation>The start address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的数据长度格式有误,正确的值应该为1-8!</source>
        <translation>The data length you entered is not valid: it must be 1 to 8!</translation>
    </message>
    <message>
        <source>打开串口出错，请确定串口是否已被占用</source>
        <translation>Cannot open the serial port; check whether another program is using it</translation>
    </message>
    <message>
        <source>你输入的设备地址格式有误!</source>
        <translation>The device address you entered is not valid!</translation>
    </message>
    <message>
        <source>请选择端口</source>
        <translation>Please choose a port</translation>
    </message>
    <message>
        <source>串口已打开或被占用！</source>
        <translation>The serial port is already open or in use!</translation>
    </message>
    <message>
        <source>出错提示</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>HT2207K 温湿度传感器工具软件V14.11.13</source>
        <translation>HT2207K Temperature and Humidity Sensor Tool V14.11.13</translation>
    </message>
    <message>
        <source>串口设置</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>串口号</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>串口发送数据</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>串口接收数据</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>成功接收/循环 计数</source>
        <translation>Replies / reads</translation>
    </message>
    <message>
        <source>适用产品型号</source>
        <translation>For the model</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <source>数据采集通讯状态指示</source>
        <translation>Communication status</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>MODBUS设置</source>
        <translation>MODBUS settings</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>功 能 码</source>
        <translation>Fn code</translation>
    </message>
    <message>
        <source>超始地址</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>数据长度</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>设备地址修改操作</source>
        <translation>Device address</translation>
    </message>
    <message>
        <source>地址        </source>
        <translation>Addr</translation>
    </message>
    <message>
        <source>HT2206K通过产品内部拔码开关修改地址</source>
        <translation>HT2206K: set the address with the DIP switch inside the sensor</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>读地址</source>
        <translation>Get address</translation>
    </message>
    <message>
        <source>数据及参数查询</source>
        <translation>Readings and parameters</translation>
    </message>
    <message>
        <source>温度值</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>湿度值</source>
        <translation>Humidity</translation>
    </message>
    <message>
        <source>温度误差校准</source>
        <translation>Temp. offset</translation>
    </message>
    <message>
        <source>值范围为：-10.00到10.00</source>
        <translation>Range: -10.00 to 10.00</translation>
    </message>
    <message>
        <source>湿度误差校准</source>
        <translation>Humidity offset</translation>
    </message>
    <message>
        <source>值:2400,4800,9600,19200</source>
        <translation>2400, 4800, 9600, 19200</translation>
    </message>
    <message>
        <source>值范围为：1，2，4，8</source>
        <translation>Range: 1, 2, 4, 8</translation>
    </message>
    <message>
        <source>值范围为：4000-4095</source>
        <translation>Range: 4000-4095</translation>
    </message>
    <message>
        <source>DA输出最小值</source>
        <translation>DA output min.</translation>
    </message>
    <message>
        <source>值范围为：750-9000</source>
        <translation>Range: 750-9000</translation>
    </message>
    <message>
        <source>定时时长(ms)</source>
        <translation>Interval (ms)</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>单次</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>循环</source>
        <translation>Cycle</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>serial</name>
    <message>
        <source>设备不存在</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>系统控制台，不作传感器串口，不予打开</source>
        <translation>the system console, not opened as a sensor line</translation>
    </message>
    <message>
        <source>已被 %1（进程 %2）占用</source>
        <translation>in use by %1 (process %2)</translation>
    </message>
    <message>
        <source>已被 %1 占用</source>
        <translation>in use by %1</translation>
    </message>
    <message>
        <source>无访问权限</source>
        <translation>no permission</translation>
    </message>
    <message>
        <source>无访问权限（需加入 %1 组）</source>
        <translation>no permission (join the group %1)</translation>
    </message>
    <message>
        <source>没有对应的串口设备</source>
        <translation>no serial device for this entry</translation>
    </message>
    <message>
        <source>没有对应的串口设备（系统控制台 %1 不列入）</source>
        <translation>no serial device for this entry (the system console %1 is left out)</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>命名管道</source>
        <translation>a named pipe</translation>
    </message>
    <message>
        <source>目录</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>符号链接</source>
        <translation>a symbolic link</translation>
    </message>
    <message>
        <source>指向不存在的 %1 的符号链接</source>
        <translation>a symbolic link to the missing %1</translation>
    </message>
    <message>
        <source>指向 %1 的符号链接</source>
        <translation>a symbolic link to %1</translation>
    </message>
    <message>
        <source>设备文件</source>
        <translation>a device file</translation>
    </message>
    <message>
        <source>套接字</source>
        <translation>a socket</translation>
    </message>
    <message>
        <source>超过 %1 字节的文件</source>
        <translation>a file of more than %1 bytes</translation>
    </message>
    <message>
        <source>首行不是进程号的文件</source>
        <translation>a file whose first line is no process id</translation>
    </message>
    <message>
        <source>无法读取的文件</source>
        <translation>a file that cannot be read</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>a file</translation>
    </message>
    <message>
        <source>%1（进程 %2）</source>
        <translation>%1 (process %2)</translation>
    </message>
    <message>
        <source>已被占用（锁文件 %1 正在写入）</source>
        <translation>in use (the lock file %1 is being written)</translation>
    </message>
    <message>
        <source>已被 %1占用</source>
        <translation>in use by %1</translation>
    </message>
    <message>
        <source>已被主机 %1 上的 %2锁定（锁文件 %3；该主机不用此串口时可删除：%4）</source>
        <translation>locked by %2 on the host %1 (lock file %3; when that host no longer uses the port, remove it: %4)</translation>
    </message>
    <message>
        <source>锁文件 %1 由已退出的 %2 留下，当前用户无权删除（需执行 %3）</source>
        <translation>the lock file %1 was left by %2, which has exited, and this user may not remove it (run %3)</translation>
    </message>
    <message>
        <source>锁文件 %1 不是锁，而是%2，串口无法锁定（需删除：%3）</source>
        <translation>the lock file %1 is not a lock but %2, so the port cannot be locked (remove it: %3)</translation>
    </message>
    <message>
        <source>锁目录 %1 不可写，串口无法锁定</source>
        <translation>the lock folder %1 is not writable, so the port cannot be locked</translation>
    </message>
    <message>
        <source>无法创建锁文件 %1</source>
        <translation>cannot create the lock file %1</translation>
    </message>
    <message>
        <source>地址应为 tcp://主机:端口 或 rfc2217://主机:端口</source>
        <translation>the address should be tcp://HOST:PORT or rfc2217://HOST:PORT</translation>
    </message>
    <message>
        <source>串口服务器 %1:%2（%3）</source>
        <translation>serial server %1:%2 (%3)</translation>
    </message>
    <message>
        <source>TCP 原始数据</source>
        <translation>raw TCP</translation>
    </message>
</context>
</TS>
