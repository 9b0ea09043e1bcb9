<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>TrendReport</name>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>未稳定</source>
        <translation>not settled</translation>
    </message>
    <message>
        <source>%1: 计数 %2，平均 %3，最小 %4，最大 %5，标准差 %6，漂移/24h %7%8，稳定时间 %9</source>
        <translation>%1: count %2, mean %3, min %4, max %5, std dev %6, drift/24h %7%8, settling %9</translation>
    </message>
    <message>
        <source>%1: 平均误差 %2，最大|误差| %3，误差漂移/24h %4</source>
        <translation>%1: mean error %2, max |error| %3, error drift/24h %4</translation>
    </message>
    <message>
        <source>温度 (°C)</source>
        <translation>Temperature (°C)</translation>
    </message>
    <message>
        <source>湿度 (%RH)</source>
        <translation>Humidity (%RH)</translation>
    </message>
    <message>
        <source>已读 %1 行，跳过 %2 行</source>
        <translation>read %1 rows, skipped %2</translation>
    </message>
    <message>
        <source>，乱序 %1 行</source>
        <translation>, %1 out of order</translation>
    </message>
    <message>
        <source>，时间不可信 %1 行</source>
        <translation>, %1 with a time not to trust</translation>
    </message>
    <message>
        <source>第 %1 行 地址 %2 时间 %3 不计: %4</source>
        <translation>line %1 address %2 time %3 left out: %4</translation>
    </message>
    <message>
        <source>%1 地址 %2</source>
        <translation>%1 address %2</translation>
    </message>
    <message>
        <source>（参考）</source>
        <translation> (reference)</translation>
    </message>
    <message>
        <source>参考: 已对齐 %1，缺口 %2，覆盖 %3 %</source>
        <translation>reference: joined %1, gaps %2, coverage %3 %</translation>
    </message>
    <message>
        <source>事件 %1 %2 %3 → %4</source>
        <translation>event %1 %2 %3 → %4</translation>
    </message>
    <message>
        <source>限值 %1 %2: %3</source>
        <translation>limit %1 %2: %3</translation>
    </message>
    <message>
        <source>超出限值: %1</source>
        <translation>beyond the limit: %1</translation>
    </message>
</context>
<context>
    <name>ht2207k::trend::StatsTable</name>
    <message>
        <source>未稳定</source>
        <translation>not settled</translation>
    </message>
    <message>
        <source>%1:%2:%3</source>
        <translation>%1:%2:%3</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Curve</translation>
    </message>
    <message>
        <source>计数</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>标准差</source>
        <translation>Std dev</translation>
    </message>
    <message>
        <source>漂移/24h</source>
        <translation>Drift/24h</translation>
    </message>
    <message>
        <source>稳定时间</source>
        <translation>Settling</translation>
    </message>
    <message>
        <source>已对齐/缺口</source>
        <translation>Joined/gaps</translation>
    </message>
    <message>
        <source>平均误差</source>
        <translation>Mean error</translation>
    </message>
    <message>
        <source>最大|误差|</source>
        <translation>Max |error|</translation>
    </message>
    <message>
        <source>误差漂移/24h</source>
        <translation>Error drift/24h</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>显示范围内每条曲线的统计：计数、平均、最小、最大、标准差、漂移/24h、稳定时间和与参考的误差</source>
        <translation>Statistics of each curve in view: count, mean, min, max, standard deviation, drift per 24 h, settling time and the error against the reference</translation>
    </message>
    <message>
        <source>地址 %1</source>
        <translation>Address %1</translation>
    </message>
    <message>
        <source>（参考）</source>
        <translation> (reference)</translation>
    </message>
    <message>
        <source> 温度 (°C)</source>
        <translation> Temperature (°C)</translation>
    </message>
    <message>
        <source> 湿度 (%RH)</source>
        <translation> Humidity (%RH)</translation>
    </message>
    <message>
        <source>%1 / %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>标准误差 %1</source>
        <translation>Standard error %1</translation>
    </message>
</context>
<context>
    <name>ht2207k::trend::TrendChart</name>
    <message>
        <source>无读数，导出于 %1</source>
        <translation>No readings, exported %1</translation>
    </message>
    <message>
        <source>%1 至 %2，导出于 %3</source>
        <translation>%1 to %2, exported %3</translation>
    </message>
    <message>
        <source>温度补偿 %1 → %2</source>
        <translation>Temperature offset %1 → %2</translation>
    </message>
    <message>
        <source>湿度补偿 %1 → %2</source>
        <translation>Humidity offset %1 → %2</translation>
    </message>
    <message>
        <source>波特率 %1 → %2</source>
        <translation>Baud rate %1 → %2</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>温度 (°C)</source>
        <translation>Temperature (°C)</translation>
    </message>
    <message>
        <source>湿度 (%RH)</source>
        <translation>Humidity (%RH)</translation>
    </message>
    <message>
        <source>趋势图</source>
        <translation>Trend chart</translation>
    </message>
    <message>
        <source>温度和湿度随时间的曲线；拖动选择放大，右键缩小，双击显示全部</source>
        <translation>Temperature and humidity over time; drag to zoom in, right-click to zoom out, double-click to show all</translation>
    </message>
    <message>
        <source>地址 %1</source>
        <translation>Address %1</translation>
    </message>
    <message>
        <source> 温度</source>
        <translation> °C</translation>
    </message>
    <message>
        <source> 湿度</source>
        <translation> %RH</translation>
    </message>
</context>
<context>
    <name>ht2207k::trend::TrendWindow</name>
    <message>
        <source>HT2207K 趋势图</source>
        <translation>HT2207K Trend</translation>
    </message>
    <message>
        <source>%1 的读取状态</source>
        <translation>Reading status of %1</translation>
    </message>
    <message>
        <source>%1：等待文件</source>
        <translation>%1: waiting for the file</translation>
    </message>
    <message>
        <source>%1：不是 ht2207k-cli watch 的 CSV，也不是通讯记录</source>
        <translation>%1: neither a CSV of ht2207k-cli watch nor a traffic log</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
</context>
</TS>
