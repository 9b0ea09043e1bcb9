<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Certificate</name>
    <message>
        <source>合格（已校准）</source>
        <translation>Pass (calibrated)</translation>
    </message>
    <message>
        <source>合格（在噪声内）</source>
        <translation>Pass (within noise)</translation>
    </message>
    <message>
        <source>不合格（已恢复原值）</source>
        <translation>Fail (restored)</translation>
    </message>
    <message>
        <source>未写入</source>
        <translation>Not written</translation>
    </message>
    <message>
        <source>无法判定（补偿值未知）</source>
        <translation>Cannot judge (offset unknown)</translation>
    </message>
    <message>
        <source>HT2207K 温湿度传感器校准证书</source>
        <translation>HT2207K Sensor Calibration Certificate</translation>
    </message>
    <message>
        <source>串口：%1</source>
        <translation>Port: %1</translation>
    </message>
    <message>
        <source>设备地址：%1</source>
        <translation>Address: %1</translation>
    </message>
    <message>
        <source>校准时间：%1</source>
        <translation>Calibrated: %1</translation>
    </message>
    <message>
        <source>操作员：%1</source>
        <translation>Operator: %1</translation>
    </message>
    <message>
        <source>参考仪器：%1</source>
        <translation>Reference instrument: %1</translation>
    </message>
    <message>
        <source>每次平均读数：%1 个</source>
        <translation>Readings averaged each time: %1</translation>
    </message>
    <message>
        <source>温度误差校准</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>湿度误差校准</source>
        <translation>Humidity</translation>
    </message>
    <message>
        <source>量</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>参考值</source>
        <translation>Ref.</translation>
    </message>
    <message>
        <source>校准前补偿</source>
        <translation>Offset before</translation>
    </message>
    <message>
        <source>校准前读数</source>
        <translation>Read before</translation>
    </message>
    <message>
        <source>校准前误差</source>
        <translation>Error before</translation>
    </message>
    <message>
        <source>校准后补偿</source>
        <translation>Offset after</translation>
    </message>
    <message>
        <source>校准后读数</source>
        <translation>Read after</translation>
    </message>
    <message>
        <source>校准后误差</source>
        <translation>Error after</translation>
    </message>
    <message>
        <source>变化</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>容差</source>
        <translation>Tol.</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>误差 = 读数 − 参考值；读数为 %1 个读数的平均值。</source>
        <translation>Error = reading − reference; a reading is the mean of %1 readings.</translation>
    </message>
    <message>
        <source>本次未校准任何量。</source>
        <translation>No quantity was calibrated in this run.</translation>
    </message>
    <message>
        <source>注意：校准结束时未能读回传感器，校准后的数值未知。</source>
        <translation>Note: the sensor could not be read back at the end of the calibration; the figures after it are unknown.</translation>
    </message>
    <message>
        <source>注意：校准被 %1 中断。</source>
        <translation>Note: the calibration was stopped by %1.</translation>
    </message>
    <message>
        <source>校准后的漂移</source>
        <translation>Drift after the calibration</translation>
    </message>
    <message>
        <source>操作员签字：____________________    日期：____________________</source>
        <translation>Operator&apos;s signature: ____________________    Date: ____________________</translation>
    </message>
    <message>
        <source>由 ht2207k-trend 生成于 %1</source>
        <translation>Made by ht2207k-trend on %1</translation>
    </message>
</context>
<context>
    <name>PdfReport</name>
    <message>
        <source>合格</source>
        <translation>Pass</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>无法判定</source>
        <translation>Cannot judge</translation>
    </message>
    <message>
        <source>未设限值</source>
        <translation>No limit</translation>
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
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>湿度</source>
        <translation>Humidity</translation>
    </message>
    <message>
        <source>未稳定</source>
        <translation>not settled</translation>
    </message>
    <message>
        <source>时间范围：%1 – %2</source>
        <translation>Time span: %1 – %2</translation>
    </message>
    <message>
        <source>时间范围：无读数</source>
        <translation>Time span: no readings</translation>
    </message>
    <message>
        <source>报告时间：%1</source>
        <translation>Report made: %1</translation>
    </message>
    <message>
        <source>统计</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Curve</translation>
    </message>
    <message>
        <source>量</source>
        <translation>Quantity</translation>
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
        <source>平均误差</source>
        <translation>Mean error</translation>
    </message>
    <message>
        <source>最大|误差|</source>
        <translation>Max |error|</translation>
    </message>
    <message>
        <source>限值：漂移/24h 上限 温度 %1，湿度 %2；误差上限 温度 %3，湿度 %4</source>
        <translation>Limits: drift/24h at most %1 (temperature), %2 (humidity); error at most %3 (temperature), %4 (humidity)</translation>
    </message>
    <message>
        <source>漂移上限</source>
        <translation>Drift limit</translation>
    </message>
    <message>
        <source>误差上限</source>
        <translation>Error limit</translation>
    </message>
    <message>
        <source>结论</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Why</translation>
    </message>
    <message>
        <source>没有可判定的读数：不合格。</source>
        <translation>No readings to judge: fail.</translation>
    </message>
    <message>
        <source>%1的%2限值只遇到参考，未判定任何曲线：不合格。</source>
        <translation>The %2 limit for %1 met only the reference and judged no curve: fail.</translation>
    </message>
    <message>
        <source>漂移</source>
        <translation>drift</translation>
    </message>
    <message>
        <source>误差</source>
        <translation>error</translation>
    </message>
</context>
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
